/*
 * Parses the guide's small Markdown dialect in one pass over its lines, where a code fence
 * switches between collecting raw lines and turning each line into its own block.
 */
#include "app/GuideChunk.h"

#include <QStringList>

namespace dorvik {
namespace {

// The category test also takes no-break spaces; a tab is a control character in Unicode, so it
// needs its own test.
bool isTrimmable(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimSpacesAndTabs(const QString& line) {
    qsizetype begin = 0, end = line.size();
    while (begin < end && isTrimmable(line[begin])) ++begin;
    while (end > begin && isTrimmable(line[end - 1])) --end;
    return line.mid(begin, end - begin);
}

}  // namespace

std::vector<GuideChunk> parseGuideChunks(const QString& text) {
    std::vector<GuideChunk> chunks;
    bool inCode = false;
    QStringList pending;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        const QString t = trimSpacesAndTabs(line);
        // Anything after the backticks, such as a language name, is dropped, and the same test
        // opens and closes a block.
        if (t.startsWith(QStringLiteral("```"))) {
            if (inCode) {
                chunks.push_back(GuideChunk::codeBlock(pending.join(u'\n')));
                pending.clear();
            }
            inCode = !inCode;
        } else if (inCode) {
            pending.append(line);
        } else if (t.isEmpty()) {
            chunks.push_back(GuideChunk::spacer());
        } else if (t.startsWith(QStringLiteral("### "))) {
            chunks.push_back(GuideChunk::header(t.mid(4), 3));
        } else if (t.startsWith(QStringLiteral("## "))) {
            chunks.push_back(GuideChunk::header(t.mid(3), 2));
        } else if (t.startsWith(QStringLiteral("# "))) {
            chunks.push_back(GuideChunk::header(t.mid(2), 1));
        } else if (t.startsWith(QStringLiteral("- "))) {
            chunks.push_back(GuideChunk::bullet(t.mid(2)));
        } else {
            chunks.push_back(GuideChunk::paragraph(t));
        }
    }
    // A fence left open at the end still yields its lines, but none at all if it has no lines.
    if (inCode && !pending.isEmpty()) chunks.push_back(GuideChunk::codeBlock(pending.join(u'\n')));
    return chunks;
}

}  // namespace dorvik
