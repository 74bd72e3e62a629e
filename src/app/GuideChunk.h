#pragma once
// The user guide's display blocks and the line grammar that makes them.
#include <QString>

#include <vector>

namespace dorvik {

struct GuideChunk {
    enum class Kind { header, bullet, paragraph, codeBlock, spacer };
    Kind kind = Kind::spacer;
    QString text;   // empty for a spacer
    int level = 0;  // 1 to 3 for headers, 0 otherwise

    bool operator==(const GuideChunk&) const = default;

    static GuideChunk header(QString text, int level) { return {Kind::header, std::move(text), level}; }
    static GuideChunk bullet(QString text) { return {Kind::bullet, std::move(text), 0}; }
    static GuideChunk paragraph(QString text) { return {Kind::paragraph, std::move(text), 0}; }
    static GuideChunk codeBlock(QString text) { return {Kind::codeBlock, std::move(text), 0}; }
    static GuideChunk spacer() { return {}; }
};

// Splits the guide at "\n" and turns each line into a block. Markers count after trimming spaces and
// tabs; every other line is a paragraph of its own; fenced lines are kept verbatim.
std::vector<GuideChunk> parseGuideChunks(const QString& text);

}  // namespace dorvik
