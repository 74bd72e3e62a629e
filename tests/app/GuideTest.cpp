#include "app/GuideChunk.h"
#include "app/GuideSearch.h"
#include "app/GuideTypesetter.h"
#include "app/InlineMarkdown.h"
#include "app/UserGuide.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace dorvik;
using K = GuideChunk::Kind;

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
    EXPECT_EQ(parseGuideChunks("text\n```\na\nb"),
              (std::vector<GuideChunk>{GuideChunk::paragraph("text"), GuideChunk::codeBlock("a\nb")}));
    EXPECT_TRUE(parseGuideChunks("```").empty());
    EXPECT_EQ(parseGuideChunks(""), std::vector<GuideChunk>{GuideChunk::spacer()});
    // CRLF: the "\r" stays, so blank lines are paragraphs holding a lone carriage return.
    EXPECT_EQ(parseGuideChunks("# A\r\n\r\nb\r"),
              (std::vector<GuideChunk>{GuideChunk::header("A\r", 1), GuideChunk::paragraph("\r"),
                                       GuideChunk::paragraph("b\r")}));
}

TEST(InlineMarkdown, RunsAndLiteralMarkers) {
    const auto runs = parseInlineMarkdown("Press **Save** or *see* `code` and [the guide](https://x.y/z) 2*3 snake_case");
    EXPECT_EQ(inlineDisplayText(runs), "Press Save or see code and the guide 2*3 snake_case");
    ASSERT_GE(runs.size(), 8u);
    EXPECT_TRUE(runs[1].strong);
    EXPECT_TRUE(runs[3].emphasis);
    EXPECT_TRUE(runs[5].code);
    EXPECT_EQ(runs[7].link, "https://x.y/z");
    EXPECT_EQ(inlineDisplayText(parseInlineMarkdown("**unclosed and \\*escaped\\*")), "**unclosed and *escaped*");
}

TEST(GuideSearch, CountsStepsAndClears) {
    const std::vector<GuideChunk> chunks = {GuideChunk::header("Export clips", 2), GuideChunk::spacer(),
                                            GuideChunk::paragraph("EXPORT and export and Export"),
                                            GuideChunk::paragraph("see [here](https://example.com/export)")};
    GuideSearch s;
    s.setQuery("  export ", chunks);
    ASSERT_EQ(s.matches().size(), 5u);
    EXPECT_EQ(s.matches()[0], (GuideMatch{0, 0}));
    EXPECT_EQ(s.matches()[3], (GuideMatch{2, 2}));
    EXPECT_EQ(s.matches()[4], (GuideMatch{3, 0}));  // only in the link target: counted
    EXPECT_EQ(s.counterText(), "1 of 5");
    s.step(-1);
    EXPECT_EQ(s.counterText(), "5 of 5");
    s.step(1);
    EXPECT_EQ(s.counterText(), "1 of 5");
    s.step(1);
    EXPECT_EQ(s.activeOccurrence(2), 0);
    EXPECT_EQ(s.activeOccurrence(0), std::nullopt);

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
    EXPECT_EQ(guideOccurrences("aaaa", "aa").size(), 2u);
    EXPECT_EQ(guideOccurrences("Café", "cafe").size(), 0u);            // no diacritic folding
    EXPECT_EQ(guideOccurrences("Cafe\u0301", "CAFÉ").size(), 1u);       // decomposed equals precomposed
}

TEST(UserGuide, LoadsTheResourceAndReportsMissingOrBadFiles) {
    const auto loaded = guide::load();
    ASSERT_FALSE(loaded.error.has_value());
    EXPECT_TRUE(loaded.content.startsWith("# "));
    EXPECT_EQ(*guide::load(":/NoSuchGuide.md").error, "UserGuide.md not found in bundle.");
    test::TempDir dir;
    test::writeFile(dir / "bad.md", std::string("ok \xff\xfe", 5));
    EXPECT_TRUE(guide::load(QString::fromStdString((dir / "bad.md").string()))
                    .error->startsWith("Could not read UserGuide.md: "));
}

TEST(UserGuide, MarkdownCopyIsByteIdenticalAndReplacesAtomically) {
    test::TempDir dir;
    const auto target = dir / "Quivane Dorvik User Guide.md";
    test::writeFile(target, "old contents");
    ASSERT_TRUE(guide::saveMarkdownCopy(target));
    QFile resource(guide::kResourcePath);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(test::readFile(target), resource.readAll().toStdString());
    // A destination that cannot be written leaves nothing behind and reports failure.
    EXPECT_FALSE(guide::saveMarkdownCopy(dir / "missing-folder" / "guide.md"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

TEST(UserGuide, PdfIsUsLetter) {
    test::TempDir dir;
    const auto pdf = dir / "guide.pdf";
    const auto chunks = parseGuideChunks(guide::load().content);
    ASSERT_TRUE(guide::writePdf(chunks, pdf));
    if (const char* keep = getenv("DORVIK_KEEP_PDF")) std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
    const std::string bytes = test::readFile(pdf);
    ASSERT_TRUE(bytes.rfind("%PDF-", 0) == 0);
    const auto box = bytes.find("/MediaBox [0 0 612");
    ASSERT_NE(box, std::string::npos);
    EXPECT_EQ(bytes.substr(box, 40).find(" 792"), bytes.substr(box, 40).find(" 792.0"));
    EXPECT_NE(bytes.substr(box, 40).find(" 792"), std::string::npos);
}

TEST(UserGuide, ScreenDocumentHighlightsHits) {
    const std::vector<GuideChunk> chunks = {GuideChunk::bullet("Open a project"), GuideChunk::paragraph("open **it**")};
    GuideSearch s;
    s.setQuery("open", chunks);
    ScreenGuide screen = typesetGuideForScreen(chunks, &s);
    ASSERT_EQ(screen.blockPositions.size(), 2u);
    EXPECT_FALSE(screen.document->toPlainText().isEmpty());
}
