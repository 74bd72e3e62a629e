#include "model/JsonError.h"

namespace dorvik {

JsonDecodeError::JsonDecodeError(Kind kind, std::string detail) : KindedError(kind, {}), detail_(std::move(detail)) {
    rebuildMessage();
}

void JsonDecodeError::prependKey(std::string_view key) {
    if (path_.empty() || path_.front() == '[') {
        path_.insert(0, key);
    } else {
        path_.insert(0, std::string(key) + ".");
    }
    rebuildMessage();
}

void JsonDecodeError::prependIndex(std::size_t index) {
    std::string prefix = '[' + std::to_string(index) + "]";
    if (!path_.empty() && path_.front() != '[') prefix += '.';
    path_.insert(0, prefix);
    rebuildMessage();
}

void JsonDecodeError::rebuildMessage() {
    std::string message = "The JSON data could not be read: " + detail_;
    if (!path_.empty()) message += " (at " + path_ + ")";
    message += ".";
    setSentence(message);
}

JsonEncodeError::JsonEncodeError(std::string detail)
    : KindedError(Kind::notWritable, "The JSON data could not be written: " + detail + "."), detail_(std::move(detail)) {}

}  // namespace dorvik
