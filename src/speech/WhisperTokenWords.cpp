#include "speech/WhisperTokenWords.h"

#include "platform/base/Text.h"

namespace dorvik::whisper_words {

std::vector<WordTiming> fromTokens(const std::vector<TokenPiece>& tokens) {
    std::vector<WordTiming> words;
    for (const TokenPiece& token : tokens) {
        if (token.special || token.text.empty()) continue;
        if (words.empty() || token.text.front() == ' ') {
            words.push_back({token.text, token.startSeconds, token.endSeconds, std::nullopt});
        } else {
            words.back().word += token.text;
            words.back().endSeconds = token.endSeconds;
        }
    }
    // A character the engine cut at the end of the segment cannot be written: it becomes U+FFFD.
    for (WordTiming& word : words) word.word = text::validUtf8(word.word);
    return words;
}

}  // namespace dorvik::whisper_words
