#pragma once
// Failures of the document coders. A decoding failure fails the whole document that holds the bad value;
// the path says where it was ("videos[3].colorAdjustment.tint").
#include "platform/base/KindedError.h"

#include <stdexcept>
#include <string>

namespace dorvik {

enum class JsonDecodeErrorKind {
    typeMismatch,   // the value has the wrong JSON type
    keyNotFound,    // a required key is missing
    valueNotFound,  // a required key holds null
    dataCorrupted,  // the value has the right type but cannot be read (bad date, unknown enumeration string)
};

class JsonDecodeError : public KindedError<JsonDecodeErrorKind> {
public:
    JsonDecodeError(Kind kind, std::string detail);

    // The problem without its location, e.g. "Invalid ISO-8601 date: 2025-03-14".
    const std::string& detail() const { return detail_; }
    // Dotted location of the failing value inside the document; empty at the top level.
    const std::string& path() const { return path_; }

    // Adds an enclosing object key or array index in front of the path; used while the error unwinds.
    void prependKey(std::string_view key);
    void prependIndex(std::size_t index);

private:
    void rebuildMessage();

    std::string detail_;
    std::string path_;
};

enum class JsonEncodeErrorKind { notWritable };

class JsonEncodeError : public KindedError<JsonEncodeErrorKind> {
public:
    explicit JsonEncodeError(std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

}  // namespace dorvik
