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

// A key that one object of a JSON text holds more than once. The parser keeps only the last of them, so a
// reader of the parsed value would never see the first: such a text is refused instead.
class JsonDuplicateKeyError : public JsonDecodeError {
public:
    // `objectPath` is the holding object's location, written as path() writes one ("" for the top level);
    // `line` (from 1) is where the key is repeated.
    JsonDuplicateKeyError(std::string key, std::string objectPath, std::size_t line);

    const std::string& key() const { return key_; }
    const std::string& objectPath() const { return objectPath_; }
    std::size_t line() const { return line_; }

    // "repeats the key "videos" on line 20, in the top-level object" ("…, in the object at videos[3].colorAdjustment"):
    // the key shortened to 64 characters and the path to 200, control characters escaped.
    std::string repetition() const;

private:
    std::string key_;
    std::string objectPath_;
    std::size_t line_;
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
