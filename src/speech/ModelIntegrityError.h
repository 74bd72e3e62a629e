#pragma once
// A model folder that does not match its manifest; the path is always the manifest's relative path, and the
// sentence names the first failing check.
#include "platform/base/KindedError.h"

#include <cstdint>
#include <string>

namespace dorvik {

enum class ModelIntegrityErrorKind { pathEscapesRoot, notARegularFile, missingFile, sizeMismatch, hashMismatch, unexpectedFile };

class ModelIntegrityError : public KindedError<ModelIntegrityErrorKind> {
public:
    ModelIntegrityError(Kind kind, std::string path);
    static ModelIntegrityError sizeMismatch(std::string path, std::int64_t expected, std::int64_t actual);

    const std::string& path() const { return path_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t actual() const { return actual_; }

    bool operator==(const ModelIntegrityError& other) const {
        return kind() == other.kind() && path_ == other.path_ && expected_ == other.expected_ && actual_ == other.actual_;
    }

private:
    ModelIntegrityError(Kind kind, std::string path, std::int64_t expected, std::int64_t actual);
    std::string path_;
    std::int64_t expected_ = 0;
    std::int64_t actual_ = 0;
};

}  // namespace dorvik
