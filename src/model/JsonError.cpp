/*
 * Builds the sentences that JSON errors show. A decoding error starts with a detail alone; as it
 * unwinds, its catchers put keys and indexes in front of the path, and each addition rebuilds the
 * sentence to match. A repeated key is described by one shared function, so the message and
 * repetition() use the same wording.
 */
#include "model/JsonError.h"

#include "platform/base/Text.h"

namespace dorvik {

namespace {

// Keys can be long or hold control characters: a message shows their first characters, escaped.
std::string shownText(std::string_view text, std::size_t shownCharacters) {
    std::string shown = text::prefixGraphemes(text, shownCharacters);
    // Compared before escaping, which can change the length and would hide or fake a cut.
    const bool shortened = shown.size() < text.size();
    shown = text::escapeControlBytes(shown);
    if (shortened) shown += "…";
    return shown;
}

std::string repetitionText(std::string_view key, std::string_view objectPath, std::size_t line) {
    std::string text = "repeats the key \"" + shownText(key, 64) + "\" on line " + std::to_string(line) + ", in ";
    text += objectPath.empty() ? "the top-level object" : "the object at " + shownText(objectPath, 200);
    return text;
}

}  // namespace

JsonDecodeError::JsonDecodeError(Kind kind, std::string detail) : KindedError(kind, {}), detail_(std::move(detail)) {
    // The base starts with an empty sentence, because the message needs detail_ in place.
    rebuildMessage();
}

void JsonDecodeError::prependKey(std::string_view key) {
    // An index follows a key without a dot: "videos" before "[3]" gives "videos[3]", but before
    // "tint" gives "videos.tint".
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

// The base is initialized before the members, so the text is composed while key and objectPath
// still hold their contents; only then are they moved.
JsonDuplicateKeyError::JsonDuplicateKeyError(std::string key, std::string objectPath, std::size_t line)
    : JsonDecodeError(Kind::dataCorrupted, "the text " + repetitionText(key, objectPath, line)),
      key_(std::move(key)),
      objectPath_(std::move(objectPath)),
      line_(line) {}

std::string JsonDuplicateKeyError::repetition() const { return repetitionText(key_, objectPath_, line_); }

JsonEncodeError::JsonEncodeError(std::string detail)
    : KindedError(Kind::notWritable, "The JSON data could not be written: " + detail + "."), detail_(std::move(detail)) {}

}  // namespace dorvik
