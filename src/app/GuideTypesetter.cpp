#include "app/GuideTypesetter.h"

#include "app/GuideSaveError.h"
#include "app/GuideSearch.h"
#include "app/InlineMarkdown.h"
#include "app/Styling.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace dorvik {
namespace {

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(size);
    f.setWeight(weight);
    return f;
}

QFont monoFont(double size) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(size);
    f.setWeight(QFont::Normal);
    return f;
}

QTextCharFormat charFormat(const QFont& font, const QColor& color) {
    QTextCharFormat f;
    f.setFont(font);
    f.setForeground(color);
    return f;
}

// Inserts inline Markdown with the base font and colour; strong text takes the semibold face,
// emphasis the italic one, code spans the monospaced face, links `linkColor` and an underline.
void insertInline(QTextCursor& cursor, const QString& text, const QFont& base, const QColor& color,
                  const QColor& linkColor, QFont::Weight strongWeight) {
    for (const InlineRun& run : parseInlineMarkdown(text)) {
        QFont font = run.code ? monoFont(base.pointSizeF() * 0.9) : base;
        if (run.strong) font.setWeight(strongWeight);
        if (run.emphasis) font.setItalic(true);
        QTextCharFormat f = charFormat(font, run.link.isEmpty() ? color : linkColor);
        if (!run.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(run.link);
            f.setFontUnderline(true);
        }
        if (run.code) f.setBackground(style::veil(24));
        cursor.insertText(run.text.normalized(QString::NormalizationForm_C), f);
    }
}

QTextBlockFormat blockFormat(double above, double below, double lineSpacing = 0) {
    QTextBlockFormat b;
    b.setTopMargin(above);
    b.setBottomMargin(below);
    if (lineSpacing > 0) b.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return b;
}

void highlight(QTextDocument& doc, int blockPosition, const QString& blockText, int chunkIndex,
               const GuideSearch& search) {
    const QString query = search.normalizedQuery();
    if (query.isEmpty()) return;
    const auto active = search.activeOccurrence(chunkIndex);
    const auto hits = guideOccurrences(blockText, query);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        QTextCursor c(&doc);
        c.setPosition(blockPosition + static_cast<int>(hits[k].first));
        c.setPosition(blockPosition + static_cast<int>(hits[k].first + hits[k].second), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        if (active && *active == static_cast<int>(k)) {
            f.setBackground(style::guideCurrentMatch());
            f.setForeground(style::inkOnAccent());
        } else {
            f.setBackground(style::guideMatch());
        }
        c.mergeCharFormat(f);
    }
}

// How far Qt moves a tab stop on `device` per unit of its position. Qt scales tab stops by the device's
// resolution over the screen's but leaves margins and indents in the document's units, so on a PDF at
// 72 dpi a stop would land short of the margin it is meant to meet. Measured rather than computed from
// resolutions, so that it follows whatever Qt does.
double tabStopScale(QPaintDevice* device) {
    if (!device) return 1;
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.documentLayout()->setPaintDevice(device);
    QTextCursor cursor(&probe);
    QTextBlockFormat b;
    b.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab)});
    cursor.setBlockFormat(b);
    cursor.insertText(QStringLiteral("\tx"));
    probe.setTextWidth(1000);
    probe.size();  // lays it out
    const double at = probe.firstBlock().layout()->lineAt(0).cursorToX(1);
    return at > 0 ? at / 100 : 1;
}

QFont pointFont(double size, QFont::Weight weight) { return systemFont(size, weight); }
QFont pointMonoFont(double size) { return monoFont(size); }

}  // namespace

ScreenGuide typesetGuideForScreen(const std::vector<GuideChunk>& chunks, const GuideSearch* search, double bodySize) {
    auto systemFont = [](double size, QFont::Weight weight = QFont::Normal) {
        return pointFont(style::fontPointsForLogicalSize(size), weight);
    };
    auto monoFont = [](double size) { return pointMonoFont(style::fontPointsForLogicalSize(size)); };
    ScreenGuide out;
    out.document = std::make_unique<QTextDocument>();
    QTextDocument& doc = *out.document;
    doc.setDocumentMargin(0);
    QTextCursor cursor(&doc);
    const QColor primary = style::guideText();
    const QColor accent = style::appAccentColor();
    const QColor link = style::guideLink();
    bool first = true;
    for (const GuideChunk& chunk : chunks) {
        QTextBlockFormat b;
        switch (chunk.kind) {
            case GuideChunk::Kind::header:
                if (chunk.level == 1) {
                    b = blockFormat(0, 0);
                } else if (chunk.level == 2) {
                    b = blockFormat(28, 8);
                    b.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                  QTextLength(QTextLength::PercentageLength, 100));
                } else {
                    b = blockFormat(16, 4);
                }
                break;
            case GuideChunk::Kind::paragraph: b = blockFormat(4, 4, 4); break;
            case GuideChunk::Kind::bullet:
                b = blockFormat(2, 2, 4);
                // The marker at 8, its text and every wrapped line at 28: a tab after the marker reaches
                // the stop 20 past the first line's start (stops count from the line's start).
                b.setLeftMargin(8 + 20);
                b.setTextIndent(-20);
                b.setTabPositions({QTextOption::Tab(20, QTextOption::LeftTab)});
                break;
            case GuideChunk::Kind::codeBlock: b = blockFormat(0, 0, 2); break;
            case GuideChunk::Kind::spacer:
                b = blockFormat(0, 0);
                b.setLineHeight(8, QTextBlockFormat::FixedHeight);
                break;
        }
        if (chunk.kind == GuideChunk::Kind::codeBlock) {
            // One padded frame holds the whole block, so its background is one box around all its lines.
            QTextFrameFormat box;
            box.setBackground(style::veil(10));
            box.setPadding(12);
            box.setTopMargin(8);
            box.setBottomMargin(8);
            box.setBorder(0);
            cursor.insertFrame(box);
            cursor.setBlockFormat(b);
        } else if (first) {
            cursor.setBlockFormat(b);
        } else {
            cursor.insertBlock(b);
        }
        first = false;
        out.blockPositions.push_back(cursor.position());
        switch (chunk.kind) {
            case GuideChunk::Kind::header: {
                const double size = chunk.level == 1 ? 34 : chunk.level == 2 ? 22 : 17;
                const auto weight = chunk.level == 1 ? QFont::Bold : QFont::DemiBold;
                insertInline(cursor, chunk.text, systemFont(size, weight), chunk.level == 1 ? accent : primary, link,
                             QFont::Bold);
                if (chunk.level == 1) {
                    // The title's rule: a block exactly 2 high filled with the accent, 12 below the title.
                    QTextBlockFormat rule = blockFormat(12, 12);
                    rule.setLineHeight(2, QTextBlockFormat::FixedHeight);
                    QColor ruleColor = accent;
                    ruleColor.setAlphaF(0.4f);
                    rule.setBackground(ruleColor);
                    cursor.insertBlock(rule, charFormat(systemFont(1), primary));
                }
                break;
            }
            case GuideChunk::Kind::paragraph:
                insertInline(cursor, chunk.text, systemFont(bodySize), primary, link, QFont::DemiBold);
                break;
            case GuideChunk::Kind::bullet:
                cursor.insertText(QStringLiteral("•\t"), charFormat(systemFont(bodySize, QFont::Bold), accent));
                insertInline(cursor, chunk.text, systemFont(bodySize), primary, link, QFont::DemiBold);
                break;
            case GuideChunk::Kind::codeBlock: {
                // Line separators keep the code in one text block, so it is highlighted as one text.
                QString code = chunk.text.normalized(QString::NormalizationForm_C);
                cursor.insertText(code.replace(u'\n', QChar::LineSeparator),
                                  charFormat(monoFont(12), style::veil(217)));
                cursor.movePosition(QTextCursor::End);  // out of the frame, into the block after it
                first = true;  // that block takes the next chunk
                break;
            }
            case GuideChunk::Kind::spacer: cursor.setCharFormat(charFormat(systemFont(1), primary)); break;
        }
    }
    if (search) {
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const QTextBlock block = doc.findBlock(out.blockPositions[i]);
            QString text = block.text();
            if (chunks[i].kind == GuideChunk::Kind::bullet) text = text.mid(2);  // past "•" and its gap
            const int offset = chunks[i].kind == GuideChunk::Kind::bullet ? 2 : 0;
            highlight(doc, out.blockPositions[i] + offset, text, static_cast<int>(i), *search);
        }
    }
    return out;
}

std::unique_ptr<QTextDocument> typesetGuideForPrint(const std::vector<GuideChunk>& chunks, QPaintDevice* device) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    if (device) doc->documentLayout()->setPaintDevice(device);
    QTextCursor cursor(doc.get());
    const QColor ink = style::printInk();
    const QColor codeText = style::printCodeText();
    const QColor accent = style::printAccent();
    const QColor codeBackground = style::printCodeGround();
    QColor rule1 = accent;
    rule1.setAlphaF(0.45f);
    const QColor rule2 = style::printRule();
    const QColor link = style::printLink();
    const QFont body = systemFont(11);
    const double tabScale = tabStopScale(device);
    bool first = true;
    auto startBlock = [&](const QTextBlockFormat& b, const QTextCharFormat& c = {}) {
        if (first) {
            cursor.setBlockFormat(b);
            cursor.setBlockCharFormat(c);
            first = false;
        } else {
            cursor.insertBlock(b, c);
        }
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const GuideChunk& chunk = chunks[i];
        switch (chunk.kind) {
            case GuideChunk::Kind::header: {
                const int level = chunk.level;
                const double size = level == 1 ? 26 : level == 2 ? 17 : 13.5;
                const QColor color = level == 1 ? accent : ink;
                const double before = level == 1 ? (i == 0 ? 0 : 26) : level == 2 ? 22 : 12;
                const double after = level == 1 ? 4 : level == 2 ? 2 : 1;
                startBlock(blockFormat(before, after, 2));
                insertInline(cursor, chunk.text, systemFont(size, level == 1 ? QFont::Bold : QFont::DemiBold), color,
                             color, QFont::Bold);
                if (level <= 2) {
                    startBlock(blockFormat(0, level == 1 ? 12 : 6));
                    cursor.insertText(QString(80, QChar(0x2500)), charFormat(systemFont(level == 1 ? 4 : 3),
                                                                             level == 1 ? rule1 : rule2));
                }
                break;
            }
            case GuideChunk::Kind::bullet: {
                QTextBlockFormat b = blockFormat(0, 4, 3);
                // The first line starts at 12, wrapped lines at 28. Tab stops count from the start of
                // the line, so the stop that brings the text after "•" to 28 lies 16 past the first line's start.
                b.setLeftMargin(28);
                b.setTextIndent(-16);
                b.setTabPositions({QTextOption::Tab(16 / tabScale, QTextOption::LeftTab)});
                startBlock(b);
                cursor.insertText(QStringLiteral("•\t"), charFormat(systemFont(11, QFont::Bold), accent));
                insertInline(cursor, chunk.text, body, ink, link, QFont::DemiBold);
                break;
            }
            case GuideChunk::Kind::paragraph:
                startBlock(blockFormat(0, 8, 3));
                insertInline(cursor, chunk.text, body, ink, link, QFont::DemiBold);
                break;
            case GuideChunk::Kind::codeBlock: {
                QTextBlockFormat b = blockFormat(8, 12, 1);
                b.setLeftMargin(14);
                b.setRightMargin(14);
                b.setBackground(codeBackground);
                startBlock(b);
                QString text = chunk.text;
                while (text.startsWith(u'\n')) text.remove(0, 1);
                while (text.endsWith(u'\n')) text.chop(1);
                QTextCharFormat f = charFormat(monoFont(9.5), codeText);
                // Line breaks inside one block keep the code's background in one piece.
                cursor.insertText(text.replace(u'\n', QChar::LineSeparator), f);
                break;
            }
            case GuideChunk::Kind::spacer:
                startBlock(QTextBlockFormat(), charFormat(systemFont(4), ink));
                cursor.setCharFormat(charFormat(systemFont(4), ink));
                break;
        }
    }
    return doc;
}

namespace guide {

namespace {

// One laid-out line of a document: its block number and its index within the block.
struct PrintedLine {
    int block = 0;
    int line = 0;
};

// The lines of a paginated document page by page, each on exactly one page.
std::vector<std::vector<PrintedLine>> paginateLines(const QTextDocument& doc, double pageHeight) {
    std::vector<std::vector<PrintedLine>> pages(static_cast<std::size_t>(std::max(1, doc.pageCount())));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const double top = layout->position().y() + layout->lineAt(i).y();
            // The layout moves a line that would cross a page's end to the next page, so its top says
            // which page it is on.
            const auto page = static_cast<std::size_t>(std::max(0.0, std::floor(top / pageHeight)));
            if (page >= pages.size()) pages.resize(page + 1);
            pages[page].push_back({block.blockNumber(), i});
        }
    }
    return pages;
}

// Draws one page: the backgrounds of its blocks where their lines are, then each of its lines. Each
// line is drawn on its own page alone: drawing the whole layout under a page-sized clip would also
// write the neighbouring pages' edge lines into the PDF, hidden but found by search and copy.
void drawPage(QPainter& painter, const QTextDocument& doc, const std::vector<PrintedLine>& lines) {
    std::size_t i = 0;
    while (i < lines.size()) {
        const QTextBlock block = doc.findBlockByNumber(lines[i].block);
        const QTextLayout* layout = block.layout();
        std::size_t end = i;
        while (end < lines.size() && lines[end].block == lines[i].block) ++end;
        const QBrush background = block.blockFormat().background();
        if (background.style() != Qt::NoBrush) {
            const QRectF area = doc.documentLayout()->blockBoundingRect(block);
            const double top = layout->position().y() + layout->lineAt(lines[i].line).y();
            const QTextLine last = layout->lineAt(lines[end - 1].line);
            const double bottom = layout->position().y() + last.y() + last.height();
            painter.fillRect(QRectF(area.left(), top, area.width(), bottom - top), background);
        }
        for (; i < end; ++i) layout->lineAt(lines[i].line).draw(&painter, layout->position());
    }
}

}  // namespace

void writePdf(const std::vector<GuideChunk>& chunks, const std::filesystem::path& destination) {
    QSaveFile file(QString::fromStdString(destination.string()));
    if (!file.open(QIODevice::WriteOnly)) throw GuideSaveError(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);  // one device unit per point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        writer.setTitle(QStringLiteral("Quivane Dorvik User Guide"));
        writer.setCreator(QStringLiteral("Quivane Dorvik"));
        auto doc = typesetGuideForPrint(chunks, &writer);
        const double pageWidth = kPaperWidth - 2 * kMargin;
        const double pageHeight = kPaperHeight - 2 * kMargin;
        doc->setPageSize(QSizeF(pageWidth, pageHeight));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            throw GuideSaveError(QStringLiteral("The PDF could not be started."));
        }
        painter.setPen(style::printPageMarks());
        const auto pages = paginateLines(*doc, pageHeight);
        for (std::size_t page = 0; page < pages.size(); ++page) {
            if (page > 0) writer.newPage();
            painter.save();
            painter.translate(0, -static_cast<double>(page) * pageHeight);
            drawPage(painter, *doc, pages[page]);
            painter.restore();
        }
        painter.end();
    }
    if (!file.commit()) throw GuideSaveError(file.errorString());
}

}  // namespace guide
}  // namespace dorvik
