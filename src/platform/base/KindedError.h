#pragma once
// The base of the error types: the kind a caller branches on, and the complete sentence shown to the user,
// which is what(). Each error type keeps its own kinds (declared just before it), its own sentences and the
// values that go with them:
//
//   enum class FileErrorKind { readFailed, ... };
//   class FileError : public KindedError<FileErrorKind> { ... };   // FileError::Kind::readFailed
#include <stdexcept>
#include <string>

namespace dorvik {

template <class K>
class KindedError : public std::runtime_error {
public:
    using Kind = K;

    Kind kind() const { return kind_; }

protected:
    KindedError(Kind kind, const std::string& sentence) : std::runtime_error(sentence), kind_(kind) {}

    // For an error whose sentence grows while it unwinds (a decoding error adds the place it failed at).
    void setSentence(const std::string& sentence) { std::runtime_error::operator=(std::runtime_error(sentence)); }

private:
    Kind kind_;
};

}  // namespace dorvik
