#include "transcript_ui/TranscriptSearch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik::transcript_search {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// Whether `text` holds the query, letter case ignored. A transcript is searched word by word on every key
// stroke, so plain ASCII words are compared as bytes; any other word goes through Unicode case folding.
class Needle {
public:
    explicit Needle(const QString& query) : query_(query) {
        const QByteArray utf8 = query.toUtf8();
        if (isAscii({utf8.constData(), std::size_t(utf8.size())})) {
            ascii_.emplace(utf8.constData(), std::size_t(utf8.size()));
            std::transform(ascii_->begin(), ascii_->end(), ascii_->begin(), asciiLower);
        }
    }

    bool foundIn(const std::string& text) const {
        if (ascii_ && isAscii(text)) {
            const auto found = std::search(text.begin(), text.end(), ascii_->begin(), ascii_->end(),
                                           [](char a, char b) { return asciiLower(a) == b; });
            return found != text.end() || ascii_->empty();
        }
        return QString::fromStdString(text).contains(query_, Qt::CaseInsensitive);
    }

private:
    QString query_;
    std::optional<std::string> ascii_;  // the lowered query when it is plain ASCII
};

}  // namespace

std::vector<SubclipMark> findMatches(const Transcript& transcript, const QString& query) {
    std::vector<SubclipMark> matches;
    if (query.isEmpty()) return matches;
    const Needle needle(query);
    for (const TranscriptCue& cue : transcript.cues) {
        if (!cue.wordTimings.empty()) {
            for (std::size_t j = 0; j < cue.wordTimings.size(); ++j) {
                const WordTiming& word = cue.wordTimings[j];
                if (!needle.foundIn(word.word)) continue;
                std::string id = "w-";
                id.append(cue.id).append("-").append(std::to_string(j));
                matches.push_back({std::move(id), word.startSeconds, word.endSeconds, false});
            }
        } else if (needle.foundIn(cue.text)) {
            matches.push_back({"cue-" + cue.id, cue.startSeconds, cue.endSeconds, false});
        }
    }
    return matches;
}

}  // namespace dorvik::transcript_search
