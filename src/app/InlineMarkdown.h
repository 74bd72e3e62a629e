#pragma once
// Inline Markdown of one guide block: strong, emphasis, code spans and links. Block constructs are
// not interpreted, white space is kept, and markers without a partner stay as written.
#include <QString>

#include <vector>

namespace dorvik {

struct InlineRun {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    QString link;  // target of a link; empty outside links

    bool operator==(const InlineRun&) const = default;
};

std::vector<InlineRun> parseInlineMarkdown(const QString& text);

// The text as displayed: the runs' texts joined.
QString inlineDisplayText(const std::vector<InlineRun>& runs);

// A message (an error, a caption) as rich text: its code spans in the fixed-pitch face without their
// backticks, everything else escaped and kept as written, white space and line breaks included. Only code
// spans are read: messages quote paths and names, where "*", "_", "[" and "\" are plain characters.
QString codeSpansAsRichText(const QString& text);

}  // namespace dorvik
