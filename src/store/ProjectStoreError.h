#pragma once
// A failure of one of the store's operations: which step failed and the error underneath.
#include "platform/base/KindedError.h"

#include <exception>
#include <string>

namespace dorvik {

enum class ProjectStoreErrorKind { openFailed, saveFailed, createFailed, backupFailed, importFailed };

// what() is the full user-facing text: the step's prefix followed by the underlying sentence.
class ProjectStoreError : public KindedError<ProjectStoreErrorKind> {
public:
    // Wraps the exception being handled (call inside a catch block).
    static ProjectStoreError fromCurrentException(Kind kind);

    ProjectStoreError(Kind kind, std::string underlyingDescription, std::exception_ptr underlying = {});

    // The underlying error's own sentence.
    const std::string& underlyingDescription() const { return underlyingDescription_; }
    const std::exception_ptr& underlying() const { return underlying_; }

    static const char* prefix(Kind kind);

private:
    std::string underlyingDescription_;
    std::exception_ptr underlying_;
};

}  // namespace dorvik
