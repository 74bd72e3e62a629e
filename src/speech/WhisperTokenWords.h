#pragma once
// Words from the tokens of one decoded segment: the engine hands out tokens (sub-word pieces, and special
// tokens for timestamps and control) with their times; a transcript wants words.
#include "model/WordTiming.h"

#include <string>
#include <vector>

namespace dorvik::whisper_words {

struct TokenPiece {
    std::string text;
    bool special = false;  // a timestamp or control token
    double startSeconds = 0;
    double endSeconds = 0;
};

// Special tokens are skipped and so are empty texts. A token whose text begins with a space starts a new
// word, as does the first token; any other token is appended to the word before it. A word keeps its
// leading space, starts where its first token starts and ends where its last token ends. Pieces of one
// character join up; what stays ill-formed UTF-8 is replaced by U+FFFD.
std::vector<WordTiming> fromTokens(const std::vector<TokenPiece>& tokens);

}  // namespace dorvik::whisper_words
