#pragma once
// A failure of one of the store's operations: which step failed and the error underneath.
#include <exception>
#include <stdexcept>
#include <string>

namespace dorvik {

class ProjectStoreError : public std::exception {
public:
    enum class Kind { openFailed, saveFailed, createFailed, backupFailed, importFailed };

    // Wraps the exception being handled (call inside a catch block).
    static ProjectStoreError fromCurrentException(Kind kind);

    ProjectStoreError(Kind kind, std::string underlyingDescription, std::exception_ptr underlying = {});

    Kind kind() const { return kind_; }
    // The underlying error's own sentence.
    const std::string& underlyingDescription() const { return underlyingDescription_; }
    const std::exception_ptr& underlying() const { return underlying_; }

    // The full user-facing text: the step's prefix followed by the underlying sentence.
    const char* what() const noexcept override { return text_.c_str(); }

    static const char* prefix(Kind kind);

private:
    Kind kind_;
    std::string underlyingDescription_;
    std::exception_ptr underlying_;
    std::string text_;
};

}  // namespace dorvik
