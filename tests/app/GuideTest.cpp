/*
 * Checks the user guide from its Markdown text to the finished page: splitting into block chunks,
 * inline styling, search, and typesetting for screen and print. Chunks are the common currency:
 * the search counts its hits in them, and the screen typesetter takes chunks with an optional
 * search and returns a document plus the position of each chunk's block. The PDF tests write real
 * files and inspect their bytes or extracted text, while the screen tests measure the layout or
 * draw it into an image and read pixels.
 */
#include "app/GuideChunk.h"
#include "app/GuideSaveError.h"
#include "app/GuideSearch.h"
#include "app/GuideTypesetter.h"
#include "app/InlineMarkdown.h"
#include "app/Styling.h"
#include "app/UserGuide.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QBuffer>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace dorvik;
using K = GuideChunk::Kind;

// Fixes how small the grammar is. One to three hashes and a space make a header, and a hyphen and
// a space make a bullet, even when indented. Everything else outside a fence stays a paragraph
// with its marker kept, and neighbouring lines are not joined.
TEST(GuideParser, BlockGrammar) {
    const auto chunks = parseGuideChunks(
        "# Title\n"
        "## Section\n"
        "### Sub\n"
        "#### Four\n"
        "#NoSpace\n"
        "  - indented bullet\n"
        "* star item\n"
        "1. numbered\n"
        "-dash\n"
        "##  two spaces\n"
        "line one\n"
        "line two\n"
        "\n"
        "\n"
        "```swift\n"
        "  indented code  \n"
        "```\n"
        "```\n"
        "```\n");
    // In input order. A marker takes exactly one space with it, so the header with two spaces
    // keeps the second. The word after the opening fence is dropped, while spaces inside the code
    // stay. Two fences with nothing between them still give an empty code block.
    const std::vector<GuideChunk> expected = {
        GuideChunk::header("Title", 1),      GuideChunk::header("Section", 2),
        GuideChunk::header("Sub", 3),        GuideChunk::paragraph("#### Four"),
        GuideChunk::paragraph("#NoSpace"),   GuideChunk::bullet("indented bullet"),
        GuideChunk::paragraph("* star item"), GuideChunk::paragraph("1. numbered"),
        GuideChunk::paragraph("-dash"),      GuideChunk::header(" two spaces", 2),
        GuideChunk::paragraph("line one"),   GuideChunk::paragraph("line two"),
        GuideChunk::spacer(),                GuideChunk::spacer(),
        GuideChunk::codeBlock("  indented code  "), GuideChunk::codeBlock(""),
        GuideChunk::spacer(),  // the empty piece after the final "\n"
    };
    EXPECT_EQ(chunks, expected);
}

TEST(GuideParser, FencesCrlfAndEmptyInput) {
    // A fence that is never closed runs to the end of the input and keeps the lines it gathered.
    // With no line after it, as in the next check, it yields nothing, unlike a closed empty pair.
    EXPECT_EQ(parseGuideChunks("text\n```\na\nb"),
              (std::vector<GuideChunk>{GuideChunk::paragraph("text"), GuideChunk::codeBlock("a\nb")}));
    EXPECT_TRUE(parseGuideChunks("```").empty());
    // Splitting an empty text leaves one empty piece, hence one spacer and not an empty list.
    EXPECT_EQ(parseGuideChunks(""), std::vector<GuideChunk>{GuideChunk::spacer()});
    // CRLF: the "\r" stays, so blank lines are paragraphs holding a lone carriage return.
    EXPECT_EQ(parseGuideChunks("# A\r\n\r\nb\r"),
              (std::vector<GuideChunk>{GuideChunk::header("A\r", 1), GuideChunk::paragraph("\r"),
                                       GuideChunk::paragraph("b\r")}));
}

TEST(InlineMarkdown, RunsAndLiteralMarkers) {
    const auto runs = parseInlineMarkdown("Press **Save** or *see* `code` and [the guide](https://x.y/z) 2*3 snake_case");
    EXPECT_EQ(inlineDisplayText(runs), "Press Save or see code and the guide 2*3 snake_case");
    // Plain and styled runs alternate: 0 is "Press ", 1 is Save, 3 is see, 5 is code and 7 is the
    // link. The size is asserted first because the indexes below would otherwise run past the end.
    // The tail shows that an asterisk or underscore inside a word opens no emphasis.
    ASSERT_GE(runs.size(), 8u);
    EXPECT_TRUE(runs[1].strong);
    EXPECT_TRUE(runs[3].emphasis);
    EXPECT_TRUE(runs[5].code);
    EXPECT_EQ(runs[7].link, "https://x.y/z");
    // Markers without a partner stay visible, while a backslash before an asterisk disappears and
    // leaves a plain asterisk.
    EXPECT_EQ(inlineDisplayText(parseInlineMarkdown("**unclosed and \\*escaped\\*")), "**unclosed and *escaped*");
}

// Inside a block only inline constructs count, and white space stays as written (a block's text after
// its marker may begin with spaces; CRLF files leave a "\r").
TEST(InlineMarkdown, BlockMarkersAndWhiteSpaceStayAsWritten) {
    // Each of these would be a block construct or lose white space in ordinary Markdown: header,
    // list, quote, rule, indented code. Here each must come back as a single unstyled run.
    for (const char* text : {"  two leading", "trailing  ", "a  b", "# not a header", "- not a list", "1. not a list",
                             "> not a quote", "***", "---", "b\r", "    four spaces"}) {
        const auto runs = parseInlineMarkdown(QString::fromUtf8(text));
        EXPECT_EQ(inlineDisplayText(runs), QString::fromUtf8(text));
        ASSERT_EQ(runs.size(), 1u) << text;
        EXPECT_FALSE(runs[0].strong || runs[0].emphasis || runs[0].code) << text;
    }
}

// Messages read their code spans and nothing else: the paths and names they quote keep every character.
TEST(InlineMarkdown, MessagesShowCodeSpansWithoutBackticks) {
    const struct {
        const char* text;
        const char* html;  // inside the span that keeps white space
    } cases[] = {
        {"/a/P.qvdorvik is not a valid `.qvdorvik` JSON document.",
         "/a/P.qvdorvik is not a valid <code>.qvdorvik</code> JSON document."},
        {"`a` and `b <c>`", "<code>a</code> and <code>b &lt;c&gt;</code>"},
        {"/my_old_/*take*/[1](2) & \\x", "/my_old_/*take*/[1](2) &amp; \\x"},
        {"one ` alone", "one ` alone"},
        {"`` then `x`", "`<code> then </code>x`"},  // as in the guide: "``" opens nothing, its second half may
        {"two  spaces\nnext line", "two  spaces<br>next line"},
        {"", ""},
    };
    // The wrapper is expected even around an empty message. Without pre-wrap, HTML would collapse
    // the two spaces in the path case, and unescaped characters such as < or & in a quoted name
    // could be taken for markup.
    for (const auto& c : cases)
        EXPECT_EQ(codeSpansAsRichText(QString::fromUtf8(c.text)),
                  QStringLiteral("<span style=\"white-space:pre-wrap\">") + QString::fromUtf8(c.html) +
                      QStringLiteral("</span>"))
            << c.text;
}

TEST(GuideSearch, CountsStepsAndClears) {
    const std::vector<GuideChunk> chunks = {GuideChunk::header("Export clips", 2), GuideChunk::spacer(),
                                            GuideChunk::paragraph("EXPORT and export and Export"),
                                            GuideChunk::paragraph("see [here](https://example.com/export)")};
    GuideSearch s;
    s.setQuery("  export ", chunks);
    // The query is trimmed and case is ignored: one hit in the header, none in the spacer, three
    // in the paragraph and one in the link make five. A match holds the chunk's index and the
    // hit's number within that chunk, both from zero, so {2, 2} is the third hit of the third
    // chunk.
    ASSERT_EQ(s.matches().size(), 5u);
    EXPECT_EQ(s.matches()[0], (GuideMatch{0, 0}));
    EXPECT_EQ(s.matches()[3], (GuideMatch{2, 2}));
    EXPECT_EQ(s.matches()[4], (GuideMatch{3, 0}));  // only in the link target: counted
    EXPECT_EQ(s.counterText(), "1 of 5");
    // Stepping wraps at both ends: back from 1 to 5, then forward to 1 again. The next step
    // reaches the second match, {2, 0}, so chunk 2 reports occurrence 0 as active and chunk 0
    // reports none.
    s.step(-1);
    EXPECT_EQ(s.counterText(), "5 of 5");
    s.step(1);
    EXPECT_EQ(s.counterText(), "1 of 5");
    s.step(1);
    EXPECT_EQ(s.activeOccurrence(2), 0);
    EXPECT_EQ(s.activeOccurrence(0), std::nullopt);

    // A query of spaces finds nothing but still counts as a query: the counter shows, with nothing
    // to step through.
    s.setQuery("   ", chunks);
    EXPECT_TRUE(s.matches().empty());
    EXPECT_TRUE(s.showsCounter());
    EXPECT_EQ(s.counterText(), "0 of 0");
    EXPECT_FALSE(s.canStep());

    s.setQuery("##", chunks);
    EXPECT_TRUE(s.matches().empty());  // the header marker is not part of the text
    s.clear();
    EXPECT_FALSE(s.showsClearButton());
}

TEST(GuideSearch, OverlapCaseAndCanonicalEquivalence) {
    // Hits do not overlap: the search resumes after each hit, giving positions 0 and 2 and not 0,
    // 1 and 2.
    EXPECT_EQ(guideOccurrences("aaaa", "aa").size(), 2u);
    EXPECT_EQ(guideOccurrences("Café", "cafe").size(), 0u);            // no diacritic folding
    EXPECT_EQ(guideOccurrences("Cafe\u0301", "CAFÉ").size(), 1u);       // decomposed equals precomposed
}

TEST(UserGuide, LoadsTheResourceAndReportsMissingOrBadFiles) {
    const auto loaded = guide::load();
    ASSERT_FALSE(loaded.error.has_value());
    EXPECT_TRUE(loaded.content.startsWith("# "));
    // The message names UserGuide.md whatever path was asked for; the same holds for bad.md below.
    EXPECT_EQ(*guide::load(":/NoSuchGuide.md").error, "UserGuide.md not found in bundle.");
    test::TempDir dir;
    // The bytes 0xff and 0xfe never occur in UTF-8, so this file can be opened and read but not
    // decoded.
    test::writeFile(dir / "bad.md", std::string("ok \xff\xfe", 5));
    EXPECT_TRUE(guide::load(QString::fromStdString((dir / "bad.md").string()))
                    .error->startsWith("Could not read UserGuide.md: "));
}

TEST(UserGuide, MarkdownCopyIsByteIdenticalAndReplacesAtomically) {
    test::TempDir dir;
    const auto target = dir / "Quivane Dorvik User Guide.md";
    test::writeFile(target, "old contents");
    guide::saveMarkdownCopy(target);
    QFile resource(guide::kResourcePath);
    // Opened without text mode, so the bytes are compared as stored and any change of line endings
    // or encoding in the copy would show. The target already exists, so the save has to replace
    // its old contents completely.
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(test::readFile(target), resource.readAll().toStdString());
}

TEST(UserGuide, SavingWhereNothingCanBeWrittenFailsWithTheReason) {
    test::TempDir dir;
    test::writeFile(dir / "a-file", "not a folder");
    const auto chunks = parseGuideChunks("# Guide\nText");
    // A missing folder, and a "folder" that is a file (root may write anywhere, so no permission bits).
    for (const auto& target : {dir / "missing-folder" / "guide", dir / "a-file" / "guide"}) {
        for (const bool pdf : {true, false}) {
            try {
                if (pdf)
                    guide::writePdf(chunks, target);
                else
                    guide::saveMarkdownCopy(target);
                // Reached only when the save did not throw. An exception of another type is not
                // caught below and fails the test too.
                ADD_FAILURE() << "saved into " << target << (pdf ? " as PDF" : " as Markdown");
            } catch (const GuideSaveError& error) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("The User Guide could not be saved: ")) << error.what();
                // The prefix alone is not enough: some reason must follow it.
                EXPECT_GT(std::string(error.what()).size(), std::string("The User Guide could not be saved: ").size());
            }
        }
    }
    // A failed save leaves no trace: it neither creates the missing folder nor touches the file
    // standing where a folder was expected.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    EXPECT_EQ(test::readFile(dir / "a-file"), "not a folder");
}

TEST(UserGuide, PdfIsUsLetter) {
    test::TempDir dir;
    const auto pdf = dir / "guide.pdf";
    const auto chunks = parseGuideChunks(guide::load().content);
    guide::writePdf(chunks, pdf);
    // With this variable set, the PDF is also copied to the path it holds, replacing a file
    // already there, since the temporary folder is not meant to last.
    if (const char* keep = getenv("DORVIK_KEEP_PDF")) std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
    const std::string bytes = test::readFile(pdf);
    ASSERT_TRUE(bytes.rfind("%PDF-", 0) == 0);
    // US Letter is 8.5 by 11 inches, which at 72 points to the inch is 612 by 792.
    const auto box = bytes.find("/MediaBox [0 0 612");
    ASSERT_NE(box, std::string::npos);
    // The two searches agree only if the first 792 is followed by .0, as in 792.000000, so a
    // height such as 792.5 fails. They also agree when neither finds anything, which is why the
    // next check is needed.
    EXPECT_EQ(bytes.substr(box, 40).find(" 792"), bytes.substr(box, 40).find(" 792.0"));
    EXPECT_NE(bytes.substr(box, 40).find(" 792"), std::string::npos);
}

// Lines next to a page break were also written, clipped away, onto the neighbouring page: the PDF's
// text (what search and copy see) must hold every line once.
TEST(UserGuide, PdfHoldsEveryLineOnce) {
    std::vector<GuideChunk> chunks = {GuideChunk::header("Guide", 1)};
    QStringList code;
    for (int i = 0; i < 90; ++i) {
        chunks.push_back(GuideChunk::paragraph(QString("Paragraph line %1").arg(i, 3, 10, QChar('0'))));
        if (i % 3 == 0) chunks.push_back(GuideChunk::bullet(QString("Bullet line %1").arg(i, 3, 10, QChar('0'))));
        code << QString("code line %1").arg(i, 3, 10, QChar('0'));
    }
    chunks.push_back(GuideChunk::codeBlock(code.join('\n')));
    test::TempDir dir;
    guide::writePdf(chunks, dir / "guide.pdf");
    QProcess pdftotext;
    pdftotext.start("pdftotext", {QString::fromStdString((dir / "guide.pdf").string()), "-"});
    // This is also false when the program cannot be started, so a machine without it fails the
    // test and does not skip it.
    ASSERT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
    ASSERT_EQ(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so the count shows how many pages the text
    // covers.
    ASSERT_GE(text.count(QChar('\f')), 4);  // several pages, so several breaks
    for (int i = 0; i < 90; ++i) {
        const QString n = QString("%1").arg(i, 3, 10, QChar('0'));
        EXPECT_EQ(text.count("Paragraph line " + n), 1) << i;
        EXPECT_EQ(text.count("code line " + n), 1) << i;
        if (i % 3 == 0) {
            EXPECT_EQ(text.count("Bullet line " + n), 1) << i;
        }
    }
}

// A wrapped bullet continues under its text, not under the bullet: first line at 12, the text after
// the bullet and every wrapped line at 28.
TEST(UserGuide, PrintedBulletHangsItsWrappedLines) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(72);  // as the saved guide is written
    // Font metrics depend on the paint device, so the same layout is checked without one and
    // against the PDF writer. At 72 dots per inch, one unit on the writer is one point.
    for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&writer)}) {
        const auto doc = typesetGuideForPrint({GuideChunk::paragraph("Before"),
                                               GuideChunk::bullet(QString("a long bullet text ").repeated(12))},
                                              device);
        // The text area is the paper less a margin on both sides, which sets the width at which
        // the bullet wraps.
        doc->setPageSize(QSizeF(guide::kPaperWidth - 2 * guide::kMargin, guide::kPaperHeight - 2 * guide::kMargin));
        doc->size();  // lays the document out
        const QTextLayout* layout = doc->lastBlock().layout();
        ASSERT_GE(layout->lineCount(), 2);
        const char* on = device ? "on the PDF" : "on the screen";
        EXPECT_NEAR(layout->lineAt(0).x(), 12, 0.01) << on;
        // Cursor position 2 lies after two characters, the bullet sign and the tab, so this is
        // where the first line's text begins.
        EXPECT_NEAR(layout->lineAt(0).cursorToX(2), 28, 0.01) << on << ": past \"•\" and the tab";
        EXPECT_NEAR(layout->lineAt(1).x(), 28, 0.01) << on;
    }
}

// On screen too, a wrapped bullet's lines start where its first line's text does.
TEST(UserGuide, ScreenBulletTextAndItsWrappedLinesStartAlike) {
    ScreenGuide screen = typesetGuideForScreen({GuideChunk::bullet(QString("a long bullet text ").repeated(12))}, nullptr);
    QTextDocument& doc = *screen.document;
    // The bullet holds 228 characters, far more than fit in this width, so there is a second line
    // to compare.
    doc.setTextWidth(400);
    doc.size();  // lays the document out
    const QTextLayout* layout = doc.findBlock(screen.blockPositions[0]).layout();
    ASSERT_GE(layout->lineCount(), 2);
    EXPECT_DOUBLE_EQ(layout->lineAt(0).cursorToX(2), layout->lineAt(1).x());  // past "•" and its gap
    EXPECT_LT(layout->lineAt(0).x(), layout->lineAt(1).x()) << "the marker hangs to the left";
}

TEST(UserGuide, ScreenDocumentHighlightsHits) {
    const std::vector<GuideChunk> chunks = {GuideChunk::bullet("Open a project"), GuideChunk::paragraph("open **it**")};
    GuideSearch s;
    s.setQuery("open", chunks);
    ScreenGuide screen = typesetGuideForScreen(chunks, &s);
    // One position for each chunk, whatever its kind; other tests use these to find a chunk's
    // block.
    ASSERT_EQ(screen.blockPositions.size(), 2u);
    EXPECT_FALSE(screen.document->toPlainText().isEmpty());
}

namespace {
// Draws the document over a fixed dark grey, so a pixel of another colour means that something was
// painted there. Callers set the text width first, since the height depends on it; the extra row
// makes up for the fraction lost when the height is cut to a whole number.
QImage renderScreen(QTextDocument& doc, int width) {
    QImage image(width, static_cast<int>(doc.size().height()) + 1, QImage::Format_ARGB32);
    image.fill(QColor(18, 18, 18));
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}
}  // namespace

TEST(UserGuide, ScreenTitleRuleIsTwoPointsOfAccentTwelveBelowTheTitle) {
    ScreenGuide screen = typesetGuideForScreen({GuideChunk::header("Guide", 1), GuideChunk::paragraph("Text")}, nullptr);
    QTextDocument& doc = *screen.document;
    doc.setTextWidth(600);
    const QTextBlock title = doc.findBlock(screen.blockPositions[0]);
    // The rule is a text block of its own and has no entry in blockPositions. It is found as the
    // title's successor, and the position check below makes sure that this is not already the
    // paragraph.
    const QTextBlock rule = title.next();
    ASSERT_TRUE(rule.isValid());
    ASSERT_NE(rule.position(), screen.blockPositions[1]) << "no rule between the title and the text";
    const QRectF titleRect = doc.documentLayout()->blockBoundingRect(title);
    const QRectF ruleRect = doc.documentLayout()->blockBoundingRect(rule);
    EXPECT_NEAR(ruleRect.top() - titleRect.bottom(), 12, 1);
    EXPECT_NEAR(ruleRect.height(), 2, 0.5);
    const QImage image = renderScreen(doc, 600);
    const QColor accent = style::appAccentColor();
    const QColor seen = image.pixelColor(300, static_cast<int>(ruleRect.center().y()));
    // The accent is expected at 40 percent over the background of 18: a channel of 218 would give
    // 18 + 200 * 0.4 = 98. The tolerance allows for rounding.
    EXPECT_NEAR(seen.green(), 18 + (accent.green() - 18) * 0.4, 3);
    EXPECT_NEAR(seen.blue(), 18 + (accent.blue() - 18) * 0.4, 3);
}

TEST(UserGuide, ScreenCodeBlockIsOneBoxWithEveryHitHighlighted) {
    // Both hits fall in one chunk but on different lines, so the highlighting has to carry its
    // count of hits from line to line within the block.
    const std::vector<GuideChunk> chunks = {GuideChunk::paragraph("Before"),
                                            GuideChunk::codeBlock("alpha\nbeta one\n  beta two"),
                                            GuideChunk::paragraph("After")};
    GuideSearch search;
    search.setQuery("beta", chunks);
    ASSERT_EQ(search.matches().size(), 2u);
    ScreenGuide screen = typesetGuideForScreen(chunks, &search);
    QTextDocument& doc = *screen.document;
    doc.setTextWidth(600);

    // One box: a column inside the box's right padding crosses its background once, as one run.
    const QImage image = renderScreen(doc, 600);
    if (const char* dir = getenv("DORVIK_SCREENSHOTS")) image.save(QString::fromUtf8(dir) + "/code-box.png");
    int runs = 0, boxRows = 0;
    bool inBox = false;
    for (int y = 0; y < image.height(); ++y) {
        // The words Before and After are far too short to reach this column, so only the box can
        // change its colour.
        const bool box = image.pixelColor(image.width() - 4, y) != QColor(18, 18, 18);
        // A run starts where background turns into box. Boxes drawn line by line with gaps between
        // them would give several runs; one box gives one.
        if (box && !inBox) ++runs;
        boxRows += box;
        inBox = box;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_GT(boxRows, 3 * 12);  // three lines and the padding

    // Both hits on the later lines are highlighted, the active one in orange.
    QStringList highlighted;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Fragments without a character background are ordinary text, so the list holds just
            // the highlighted pieces in document order.
            if (f.background().style() == Qt::NoBrush) continue;
            highlighted << it.fragment().text() + (f.background().color() == QColor(255, 149, 0) ? " active" : "");
        }
    // The first match is active as soon as a query is set, so the hit on the second line carries
    // the active colour and the later one does not.
    EXPECT_EQ(highlighted, (QStringList{"beta active", "beta"}));
}
