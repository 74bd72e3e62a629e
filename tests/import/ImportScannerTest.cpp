/*
 * Checks the import scanner's rules from outside, through its static functions. The early tests
 * cover the small decisions on names and file contents: what counts as a video, how a stem
 * matches, which sidecar contents name a clip. The later ones build a real tree in a TempDir, run
 * scan over it and compare the returned records, so they exercise pairing, folder walking, order,
 * stopping and limits together. The tests share no state: those that need files create their own
 * temporary folder, and the helpers below fill it. Listing order is left open by sorting,
 * searching or comparing as sets.
 */
#include "import/ImportScanner.h"

#include "platform/base/StopFlag.h"
#include "platform/base/Uuid.h"
#include "support/TempFiles.h"

#include <boost/json/parse.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// The names of the records found, relative to `root`, sorted: the file system's listing order is not ours.
std::vector<std::string> foundNames(const std::vector<ScannedVideo>& videos, const fs::path& root) {
    std::vector<std::string> names;
    // lexically_relative works on the text of the paths alone, so links are not resolved and files
    // that do not exist can still be named.
    for (const auto& video : videos) names.push_back(video.path.lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Callers pass nested names such as DCIM/100/C0001.MP4 without making the folders first, so
// writeFile has to create missing parents.
void touch(const fs::path& path) { writeFile(path, ""); }

// Creates `count` empty files (or folders) named prefix + number + suffix, quickly.
void createEntries(const fs::path& folder, int count, const std::string& prefix, const std::string& suffix,
                   bool folders = false) {
    // An existing folder is no error here, which lets a test fill the same folder in two calls, as
    // the visit cap test does.
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / (prefix + std::to_string(i) + suffix);
        if (folders) {
            // A fatal assertion returns from this helper only, not from the calling test. It also
            // needs the helper to return void.
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
            continue;
        }
        // Without O_EXCL a file that is already there is opened and left as it is.
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
}

TEST(ImportScannerTest, VideoFileByTypeOrByTheFixedExtensions) {
    // The check goes by the name alone: the last path lies in a folder that does not exist and
    // still counts. Case is ignored, and audio files such as a.wav count as well.
    for (const char* name : {"a.mp4", "a.MOV", "a.m4v", "a.qt", "a.mxf", "a.AVI", "a.mkv", "a.mts", "a.m2ts", "a.ts",
                             "a.webm", "a.mpg", "a.wav", "a.mp3", "a.m4a", "/no/such/folder/clip.MP4"})
        EXPECT_TRUE(ImportScanner::isVideoFile(name)) << name;
    // Only the part after the last dot matters, so a.mov.txt is a text file, while mov has no dot
    // and therefore no extension.
    for (const char* name : {"a.txt", "a.jpg", "a.xml", "a.json", "a", "mov", "a.mov.txt", "a.qvdorvik", ".mp4x"})
        EXPECT_FALSE(ImportScanner::isVideoFile(name)) << name;
}

TEST(ImportScannerTest, StemRuleTakesTheStemOrTheStemWithAnMAndTwoNumerals) {
    // Both texts are stems, with the extension already removed.
    struct Case {
        const char* video;
        const char* sidecar;
        bool matches;
    };
    // After the video's stem the sidecar may have nothing more, or exactly three characters: an M
    // and two numerals. C0001M01 leaves M01 and matches; C0001M1 leaves two characters and
    // C0001M012 leaves four, so both fail. The M may be in either case, but the stem itself must
    // agree in case.
    const Case cases[] = {
        {"C0001", "C0001", true},
        {"C0001", "C0001M01", true},
        {"C0001", "C0001m99", true},
        {"C0001", "C0001M1", false},
        {"C0001", "C0001M012", false},
        {"C0001", "C0001X01", false},
        {"C0001", "C0001_M01", false},
        {"C0001", "c0001", false},
        {"c0001", "C0001M01", false},
        {"C0001", "C000", false},
        {"C0001", "", false},
        {"", "", true},
        {"", "M01", true},
        // Numerals of any script count, by their Unicode numeric type.
        {"C0001", "C0001M\u0661\u0662", true},
        {"C0001", "C0001M\u4E00\u4E8C", true},
        {"C0001", "C0001M\u00BD1", true},
        {"C0001", "C0001MA1", false},
        // Canonically equivalent texts are equal; characters are user-perceived ones.
        {"Caf\u00E9", "Cafe\u0301", true},
        {"Cafe\u0301", "Caf\u00E9M01", true},
        {"Cafe", "Cafe\u0301", false},
        {"Cafe", "Cafe\u0301M01", false},
        {"C0001", "C0001M0\u03011", true},  // a numeral with a mark is still a numeral
        {"C\u00E9", "C\u00E9M\u0661\u0662", true},
        // Names that are not UTF-8 compare as bytes.
        {"C\xFF", "C\xFFM01", true},
        {"C\xFF", "C\xFE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportScanner::sidecarStemMatches(c.video, c.sidecar), c.matches) << c.video << " / " << c.sidecar;
}

TEST(ImportScannerTest, StemAndExtensionSplitAtTheLastDot) {
    // The dot belongs to neither part. A name without a dot and a name ending in one both give an
    // empty extension, and a name that starts with its only dot gives an empty stem.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"C0001.MP4", "C0001", "MP4"}, {"C0001M01.XML", "C0001M01", "XML"}, {"a.b.mov", "a.b", "mov"},
        {"README", "README", ""},      {"clip.", "clip", ""},               {".xml", "", "xml"},
    };
    for (const auto& [name, stem, extension] : cases) {
        EXPECT_EQ(ImportScanner::stem(name), stem) << name;
        EXPECT_EQ(ImportScanner::extension(name), extension) << name;
    }
}

TEST(ImportScannerTest, SidecarKindByExtensionInAnyCase) {
    // The extension is passed without its dot.
    EXPECT_EQ(ImportScanner::sidecarType("xml"), SidecarType::xml);
    EXPECT_EQ(ImportScanner::sidecarType("XML"), SidecarType::xml);
    EXPECT_EQ(ImportScanner::sidecarType("Xmp"), SidecarType::xmp);
    EXPECT_EQ(ImportScanner::sidecarType("JSON"), SidecarType::json);
    // Apart from case the text must match exactly, so a trailing space is enough to refuse it. The
    // word other maps to nothing, although SidecarType has a value of that name.
    for (const char* extension : {"", "txt", "other", "xml ", "jsn"})
        EXPECT_EQ(ImportScanner::sidecarType(extension), std::nullopt) << extension;
    // Comparing as sets leaves the order of the listed extensions open.
    EXPECT_EQ(std::set<std::string_view>(ImportScanner::sidecarExtensions.begin(),
                                         ImportScanner::sidecarExtensions.end()),
              (std::set<std::string_view>{"xml", "xmp", "json"}));
}

TEST(ImportScannerTest, AcceptableSidecarIsARegularFileOfAtMostEightMiBAndNoLink) {
    TempDir dir;
    writeFile(dir / "small.xml", "<Clip name=\"C0001\"/>");
    // The limit is inclusive: a file of exactly maxSidecarBytes passes and one byte more is
    // refused. Using the constant keeps both files at the boundary if the limit changes.
    writeFile(dir / "exact.xml", std::string(ImportScanner::maxSidecarBytes, ' '));
    writeFile(dir / "over.xml", std::string(ImportScanner::maxSidecarBytes + 1, ' '));
    // The target is acceptable in its own right, so a refusal can only come from the link.
    fs::create_symlink(dir / "small.xml", dir / "link.xml");
    fs::create_directory(dir / "folder.xml");
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);

    EXPECT_TRUE(ImportScanner::isAcceptableSidecarFile(dir / "small.xml"));
    EXPECT_TRUE(ImportScanner::isAcceptableSidecarFile(dir / "exact.xml"));
    // The file missing.xml is never created; a path with nothing behind it must give false rather
    // than an exception.
    for (const char* refused : {"over.xml", "link.xml", "folder.xml", "fifo.xml", "missing.xml"})
        EXPECT_FALSE(ImportScanner::isAcceptableSidecarFile(dir / refused)) << refused;
}

// One sidecar's text, the stem of the video it is tested against, and whether the text names that
// video.
struct IdentityCase {
    const char* contents;
    const char* stem;
    bool matches;
};

// Writes each case's contents to the same file in turn and asks whether they identify the stem.
// The file is named sidecar, which fits none of the stems, so a match has to come from the
// contents.
void expectIdentity(SidecarType type, const char* extension, std::initializer_list<IdentityCase> cases) {
    TempDir dir;
    const fs::path file = dir / (std::string("sidecar.") + extension);
    for (const IdentityCase& c : cases) {
        writeFile(file, c.contents);
        EXPECT_EQ(ImportScanner::sidecarIdentityMatches(file, type, c.stem), c.matches)
            << c.stem << " in " << c.contents;
    }
}

// A Clip element's name attribute, a Name directly inside a Clip, or an element named like a JSON identity key.
TEST(ImportScannerTest, XmlAndXmpNameTheClipByItsNameAttributeItsNameChildOrAnIdentityElement) {
    // XML and XMP follow the same rules, so the whole table runs once for each type.
    for (auto [type, extension] : {std::pair{SidecarType::xml, "xml"}, std::pair{SidecarType::xmp, "xmp"}}) {
        // Values match with the optional M and two numerals, as stems do, but here case is
        // ignored: C0001M01 names c0001. One matching value among several is enough, as where the
        // Reel or an inner Clip matches. Prefixed elements and attributes do not count, whether or
        // not the prefix is declared. Surrounding white space is dropped from element text but not
        // from attributes. An empty stem matches nothing, not even an empty name.
        expectIdentity(
            type, extension,
            {
                {"<NonRealTimeMeta><Clip name=\"C0001\"/></NonRealTimeMeta>", "C0001", true},
                {"<NonRealTimeMeta><Clip name=\"C0001M01\"/></NonRealTimeMeta>", "c0001", true},
                {"<Clip name=\"C0001M1\"/>", "C0001", false},
                {"<clip NAME=\"C0001\"/>", "C0001", true},
                {"<xyz:Clip name=\"C0001\"/>", "C0001", false},
                {"<Clip xyz:name=\"C0001\"/>", "C0001", false},
                {"<Clip name=\"\"/>", "C0001", false},
                {"<Clip name=\" C0001\"/>", "C0001", false},  // attribute values are not trimmed
                {"<Clips><Clip><Name>\n  C0002  \n</Name></Clip></Clips>", "C0002", true},
                {"<Clip><name>C0002</name></Clip>", "C0002", true},
                {"<Clip><Name></Name></Clip>", "C0002", false},
                {"<Clip><Info><Name>C0002</Name></Info></Clip>", "C0002", false},
                {"<Item><Name>C0002</Name></Item>", "C0002", false},
                {"<Clip><Name><![CDATA[C0002]]></Name></Clip>", "C0002", false},
                // Only the text after the Name element's last child counts.
                {"<Clip><Name>C0002<b/>X</Name></Clip>", "C0002", false},
                {"<Clip><Name>X<b/>C0002</Name></Clip>", "C0002", true},
                {"<Clip><Reel>C0002</Reel><Clip name=\"C0002\"/></Clip>", "C0002", true},
                {"<Clip><Reel>C0002</Reel></Clip>", "C0002", true},
                {"<Main><ClipContent><ClipName>c0002m01</ClipName></ClipContent></Main>", "C0002", true},
                {"<Main><clipid>\n C0002 \n</clipid></Main>", "C0002", true},
                {"<Main><FILENAME>C0002</FILENAME></Main>", "C0002", true},
                {"<Clip>C0002</Clip>", "C0002", true},
                {"<Main><FileName>C0002X</FileName><Title>C0002</Title></Main>", "C0002", false},
                {"<r xmlns:x=\"urn:x\"><x:ClipName>C0002</x:ClipName></r>", "C0002", false},
                {"<Main><ClipName><![CDATA[C0002]]></ClipName></Main>", "C0002", false},
                {"<Clip name=\"C0002\">", "C0002", false},   // not well-formed: no match even after a value
                {"<Clip name=\"C0002\"/><junk", "C0002", false},
                {"", "C0002", false},
                {"<Clip name=\"C0002\"/>", "", false},
                {"<Clip name=\"\"/>", "", false},
                {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><Clip><Name>&e;</Name></Clip>", "C0002",
                 false},
            });
    }
}

TEST(ImportScannerTest, JsonNamesTheClipByTopLevelIdentityKeys) {
    // Keys are read from the top-level object, or from objects directly inside a top-level array;
    // one more level of nesting hides them. Key names ignore case but must otherwise be exact, so
    // clip_name fails. A value must be a string, which is why the number 3 does not name the stem
    // 3. Text that does not parse to its end gives no match.
    expectIdentity(SidecarType::json, "json",
                   {
                       {R"({"clipName":"C0003"})", "C0003", true},
                       {R"({"ClipID":"c0003m01"})", "C0003", true},
                       {R"({"FILENAME":"C0003M1"})", "C0003", false},
                       {R"({"reel":"A001","clip":"C0003"})", "C0003", true},
                       {R"({"clip_name":"C0003"})", "C0003", false},
                       {R"({"clip":3})", "3", false},
                       {R"({"meta":{"clip":"C0003"}})", "C0003", false},
                       {R"([5, {"reel":"X"}, {"clipName":"C0003"}])", "C0003", true},
                       {R"([[{"clip":"C0003"}]])", "C0003", false},
                       {R"("C0003")", "C0003", false},
                       {R"({"clip":"C0003")", "C0003", false},
                       {R"({"clip":"C0003"})", "", false},
                   });
    // Values come back in document order. The first object gives C0003, the 5 is passed over, and
    // reel gives A. In the last object other is no identity key and Clip holds an array instead of
    // a string, so neither adds anything.
    const auto values = ImportScanner::jsonIdentityValues(
        boost::json::parse(R"([{"clipName":"C0003"}, 5, {"reel":"A"}, {"other":"B", "Clip":["C"]}])"));
    EXPECT_EQ(values, (std::vector<std::string>{"C0003", "A"}));
    EXPECT_TRUE(ImportScanner::jsonIdentityValues(boost::json::parse(R"({"x":{"clip":"C0003"}})")).empty());
}

TEST(ImportScannerTest, IdentityReadsRefuseLinksSpecialFilesOversizeAndDeepJson) {
    TempDir dir;
    const std::string xml = "<Clip name=\"C0004\"/>";
    writeFile(dir / "good.xml", xml);
    fs::create_symlink(dir / "good.xml", dir / "link.xml");
    // The padding is white space after the root element, so the document stays well-formed and its
    // name sits at the very start. Only the size can cause the refusal; a reader that merely cut
    // the text short would find a match.
    writeFile(dir / "over.xml", xml + std::string(ImportScanner::maxSidecarBytes, ' '));
    // The element takes 20 bytes, so the padding is maxSidecarBytes - 20 and the file lands
    // exactly on the limit.
    writeFile(dir / "exact.xml", xml + std::string(ImportScanner::maxSidecarBytes - xml.size(), ' '));
    fs::create_directory(dir / "folder.xml");
    // A plain blocking open for reading waits on a FIFO until a writer appears, so a reader
    // without a guard would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    // The object is the first level and the arrays add depth - 1 more: nested(3) gives x the value
    // [[]]. The matching clip key comes first, so a refusal can only be due to the depth.
    const auto nested = [](int depth) {
        return R"({"clip":"C0004","x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    // A depth of 100 is still read and 101 is refused. The 200000 levels would threaten the stack
    // of a parser that recursed without a limit.
    writeFile(dir / "shallow.json", nested(100));
    writeFile(dir / "deep.json", nested(101));
    writeFile(dir / "very-deep.json", nested(200000));

    EXPECT_TRUE(ImportScanner::sidecarIdentityMatches(dir / "good.xml", SidecarType::xml, "C0004"));
    EXPECT_TRUE(ImportScanner::sidecarIdentityMatches(dir / "exact.xml", SidecarType::xml, "C0004"));
    EXPECT_TRUE(ImportScanner::sidecarIdentityMatches(dir / "shallow.json", SidecarType::json, "C0004"));
    for (const char* refused : {"link.xml", "over.xml", "folder.xml", "fifo.xml", "missing.xml"})
        EXPECT_FALSE(ImportScanner::sidecarIdentityMatches(dir / refused, SidecarType::xml, "C0004")) << refused;
    for (const char* refused : {"deep.json", "very-deep.json"})
        EXPECT_FALSE(ImportScanner::sidecarIdentityMatches(dir / refused, SidecarType::json, "C0004")) << refused;
    // The same file matched as XML above; with the type other its contents are of no use.
    EXPECT_FALSE(ImportScanner::sidecarIdentityMatches(dir / "good.xml", SidecarType::other, "C0004"));
}

// The files to create, the name to look for in the scan result, and the sidecar and type its
// record should carry. Both are empty when no sidecar should pair.
struct PairingCase {
    std::vector<std::string> files;
    std::string video;
    std::optional<std::string> sidecar;
    std::optional<SidecarType> type;
};

TEST(ImportScannerTest, PairsEachVideoWithTheSidecarBesideItByName) {
    // The kind of sidecar decides before the form of its stem: XML wins over XMP, and XMP over
    // JSON. In the first row C0001M01.XML is chosen although C0001.xmp has the plain stem. The
    // sidecar's stem is all before its last dot, so A001.mov.xml has the stem A001.mov and does
    // not belong to A001.mov.
    const PairingCase cases[] = {
        {{"C0001.MP4", "C0001.xmp", "C0001M01.XML", "C0001.json"}, "C0001.MP4", "C0001M01.XML", SidecarType::xml},
        {{"C0001.MP4", "C0001.JSON", "C0001M02.Xmp"}, "C0001.MP4", "C0001M02.Xmp", SidecarType::xmp},
        {{"clip.mov", "CLIP.xml"}, "clip.mov", std::nullopt, std::nullopt},
        {{"A001.mov", "A001M1.xml", "A001M123.xml"}, "A001.mov", std::nullopt, std::nullopt},
        {{"A001.mov", "A001M1.xml", "A001m07.json"}, "A001.mov", "A001m07.json", SidecarType::json},
        {{"A001.mov", "A001.txt", "A001.mov.xml"}, "A001.mov", std::nullopt, std::nullopt},
        {{"A001.mov", "A001.mov.xml"}, "A001.mov.xml", std::nullopt, std::nullopt},  // no video, no record
        {{"a.b.mov", "a.b.xml"}, "a.b.mov", "a.b.xml", SidecarType::xml},
        {{"B002.mov", ".B002.xml"}, "B002.mov", std::nullopt, std::nullopt},
        {{"B002.mov", "B002.xml/"}, "B002.mov", "B002.xml", SidecarType::xml},  // names only decide
        // A plain stem still pairs with a name that composes to it (KELVIN SIGN is K), and with an XML before
        // an XMP whatever the spelling; a stem that is not plain pairs by its characters.
        {{"K1.mov", "\u212A1M01.xmp", "\u212A1.xml", "K1.xmp"}, "K1.mov", "\u212A1.xml", SidecarType::xml},
        {{"Caf\u00E9.mov", "Cafe\u0301M01.xml", "Caf\u00E9.json"},
         "Caf\u00E9.mov",
         "Cafe\u0301M01.xml",
         SidecarType::xml},
    };
    for (const PairingCase& c : cases) {
        TempDir dir;
        for (const auto& name : c.files) {
            // A trailing slash in the table asks for a folder instead of an empty file.
            if (name.ends_with('/'))
                fs::create_directories(dir / name);
            else
                touch(dir / name);
        }
        const auto videos = ImportScanner::scan({dir.path()}, false);
        SCOPED_TRACE(c.video);
        const auto it = std::find_if(videos.begin(), videos.end(), [&](const ScannedVideo& v) {
            return v.path.filename() == c.video;
        });
        // One row looks for a sidecar's own name and expects no record under it. There is then
        // nothing to dereference, so the remaining checks are skipped.
        if (!ImportScanner::isVideoFile(c.video)) {
            EXPECT_EQ(it, videos.end());
            continue;
        }
        ASSERT_NE(it, videos.end());
        EXPECT_EQ(it->sidecarPath, c.sidecar ? std::optional(dir / *c.sidecar) : std::nullopt);
        EXPECT_EQ(it->sidecarType, c.type);
        // Scanning leaves the content hash unset.
        EXPECT_EQ(it->contentHash, std::nullopt);
        EXPECT_TRUE(isUuidString(it->id));
        // The letters among the id's hexadecimal digits must be upper case.
        EXPECT_TRUE(std::none_of(it->id.begin(), it->id.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; }));
    }
}

TEST(ImportScannerTest, RecursiveScanSkipsHiddenAndToolFoldersAndFlatScanStaysOnTop) {
    TempDir dir;
    // A name starting with a dot is left out, be it a file or a folder with all it holds. The tool
    // folder name is compared with its case, so node_modules is skipped while Node_Modules is
    // walked.
    for (const char* name : {"top.mov", "notes.txt", ".hidden.mov", "DCIM/100/C0001.MP4", "DCIM/100/C0001M01.XML",
                             "DCIM/101/C0002.mp4", ".Trash/old.mov", "node_modules/x.mov", "a/.git/y.mov",
                             "Node_Modules/z.mov", "a/b/c/deep.MTS", "a/b/c/deep.json", "song.mp3"})
        touch(dir / name);

    // Strings sort by byte value, so names starting with a capital come before the lower-case
    // ones.
    EXPECT_EQ(foundNames(ImportScanner::scan({dir.path()}, true), dir.path()),
              (std::vector<std::string>{"DCIM/100/C0001.MP4", "DCIM/101/C0002.mp4", "Node_Modules/z.mov",
                                        "a/b/c/deep.MTS", "song.mp3", "top.mov"}));
    EXPECT_EQ(foundNames(ImportScanner::scan({dir.path()}, false), dir.path()),
              (std::vector<std::string>{"song.mp3", "top.mov"}));
    // DCIM holds only folders, and a flat scan does not enter them.
    EXPECT_TRUE(ImportScanner::scan({dir / "DCIM"}, false).empty());

    // Of the two videos below this folder the one in .git is skipped. The other pairs with the
    // sidecar in its own folder, three levels down.
    const auto deep = ImportScanner::scan({dir / "a"}, true);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].sidecarPath, dir / "a/b/c/deep.json");
}

TEST(ImportScannerTest, SingleFileSources) {
    TempDir dir;
    writeFile(dir / "clip.mov", std::string(1234, 'x'));
    touch(dir / "clip.xml");
    touch(dir / ".E001.mov");
    touch(dir / ".E001.xml");
    touch(dir / "notes.txt");

    // Five sources give four records in the order given, because notes.txt is no video. The hidden
    // .E001.mov is kept: leaving out hidden names applies to listings, not to a file named as a
    // source.
    const auto videos = ImportScanner::scan(
        {dir / "clip.mov", dir / "missing.mov", dir / "notes.txt", dir / ".E001.mov", dir / "gone/missing.mp4"},
        false);
    ASSERT_EQ(videos.size(), 4u);
    EXPECT_EQ(videos[0].path, dir / "clip.mov");
    EXPECT_EQ(videos[0].fileSizeBytes, 1234u);
    // The sidecar is found although only the video was named as a source.
    EXPECT_EQ(videos[0].sidecarPath, dir / "clip.xml");
    // A file that is not there is a video by its extension alone.
    EXPECT_EQ(videos[1].path, dir / "missing.mov");
    EXPECT_EQ(videos[1].fileSizeBytes, 0u);
    EXPECT_EQ(videos[1].sidecarPath, std::nullopt);
    // Listings leave hidden names out, so a hidden sidecar never pairs.
    EXPECT_EQ(videos[2].path, dir / ".E001.mov");
    EXPECT_EQ(videos[2].sidecarPath, std::nullopt);
    EXPECT_EQ(videos[3].path, dir / "gone/missing.mp4");
}

TEST(ImportScannerTest, APathThatIsNotUtf8IsFoundButNotImportable) {
    TempDir dir;
    const fs::path badFolder = dir / "card\xFF";
    // Two videos with a bad byte in their path have an XML of the same stem beside them. Without
    // the refusal these would pair, which gives the check for an empty sidecarPath its meaning.
    for (const fs::path& path : {dir / "A001.MP4", dir / "BAD\xFF\xFEUTF.MP4", dir / "BAD\xFF\xFEUTF.XML",
                                 dir / "NEW\nLINE.MP4", badFolder / "C0001.MP4", badFolder / "C0001.XML"})
        writeFile(path, "12345");

    struct Expected {
        fs::path path;
        std::optional<std::string_view> notImportable;
    };
    // The reason tells which part of the path is at fault: C0001.MP4 is a valid name, but its
    // folder is not UTF-8. A line break is unusual yet valid UTF-8, so that video stays
    // importable.
    const Expected expected[] = {
        {dir / "A001.MP4", std::nullopt},
        {dir / "BAD\xFF\xFEUTF.MP4", ImportScanner::fileNameNotUtf8},
        {dir / "NEW\nLINE.MP4", std::nullopt},
        {badFolder / "C0001.MP4", ImportScanner::folderPathNotUtf8},
    };
    // A source folder whose own path is not UTF-8 gives the same refusal for every video in it.
    for (const auto& sources : {std::vector<fs::path>{dir.path()}, std::vector<fs::path>{badFolder}}) {
        const std::vector<ScannedVideo> found = ImportScanner::scan(sources, true);
        for (const Expected& e : expected) {
            // When the bad folder itself is the source, the videos outside it are not expected.
            if (sources.front() == badFolder && e.path.parent_path() != badFolder) continue;
            const auto video = std::find_if(found.begin(), found.end(), [&](const auto& v) { return v.path == e.path; });
            ASSERT_NE(video, found.end()) << e.path;
            EXPECT_EQ(video->notImportable, e.notImportable ? std::optional<std::string>(*e.notImportable)
                                                            : std::nullopt) << e.path;
            // A video that cannot be imported is still listed with its size.
            EXPECT_EQ(video->fileSizeBytes, 5u) << e.path;
            if (e.notImportable) {
                EXPECT_EQ(video->sidecarPath, std::nullopt) << e.path;
            }
        }
        // The count shows that nothing else was returned, the XML files included.
        EXPECT_EQ(found.size(), sources.front() == badFolder ? 1u : 4u);
    }
}

TEST(ImportScannerTest, LinkedClipRecordsTheSizeOfTheFileItPointsTo) {
    TempDir dir;
    writeFile(dir / "store/real.mov", std::string(5000, 'x'));
    fs::create_directory(dir / "card");
    fs::create_symlink(dir / "store/real.mov", dir / "card/linked.mov");
    // The target is never created. The link is still a video by its name and gets a size of 0.
    fs::create_symlink(dir / "store/nothing.mov", dir / "card/dangling.mov");

    for (bool recursive : {false, true}) {
        auto videos = ImportScanner::scan({dir / "card"}, recursive);
        // After sorting, dangling.mov comes before linked.mov, which fixes the indexes used below.
        std::sort(videos.begin(), videos.end(), [](auto& a, auto& b) { return a.path < b.path; });
        ASSERT_EQ(videos.size(), 2u);
        EXPECT_EQ(videos[0].path, dir / "card/dangling.mov");
        EXPECT_EQ(videos[0].fileSizeBytes, 0u);
        EXPECT_EQ(videos[1].path, dir / "card/linked.mov");  // the link, as reached, not what it points to
        EXPECT_EQ(videos[1].fileSizeBytes, 5000u);
    }
    EXPECT_EQ(ImportScanner::scan({dir / "card/linked.mov"}, false).at(0).fileSizeBytes, 5000u);
}

TEST(ImportScannerTest, RecordsFollowSourceOrderAndOverlappingSourcesRepeat) {
    TempDir dir;
    for (const char* name : {"b/one.mov", "b/sub/two.mov", "a/three.mov", "a/sub/four.mov", "a/sub/five.mov"})
        touch(dir / name);

    // The folder a/sub is reached twice, once through a and once as a source of its own. That
    // makes 2 + 3 + 2 = 7 records.
    const auto videos = ImportScanner::scan({dir / "b", dir / "a", dir / "a/sub"}, true);
    std::vector<std::string> names;
    for (const auto& video : videos) names.push_back(video.path.lexically_relative(dir.path()).string());
    ASSERT_EQ(names.size(), 7u);
    // Each source's records come together, in source order; a folder's subtree is walked before its next entry.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"b/one.mov", "b/sub/two.mov"}));
    EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.begin() + 5),
              (std::set<std::string>{"a/three.mov", "a/sub/four.mov", "a/sub/five.mov"}));
    // The two files of a/sub must be neighbours. If a/three.mov came between them, their distance
    // would be 2.
    EXPECT_EQ(std::abs(std::find(names.begin() + 2, names.begin() + 5, "a/sub/four.mov") -
                       std::find(names.begin() + 2, names.begin() + 5, "a/sub/five.mov")),
              1);
    EXPECT_EQ(std::set<std::string>(names.begin() + 5, names.end()),
              (std::set<std::string>{"a/sub/four.mov", "a/sub/five.mov"}));
    // A file found twice gets a separate id in each record, so there are as many ids as records.
    std::set<std::string> ids;
    for (const auto& video : videos) ids.insert(video.id);
    EXPECT_EQ(ids.size(), videos.size());
}

TEST(ImportScannerTest, StopsWhenAskedWithWhatItFound) {
    TempDir dir;
    touch(dir / "a.mov");
    StopFlag stop;
    // The stop is requested before the scan starts, so nothing may be found, not even the source
    // that is a single file.
    stop.requestStop();
    EXPECT_TRUE(ImportScanner::scan({dir.path(), dir / "a.mov"}, true, &stop).empty());
    // Without a flag the same sources give a.mov twice, which shows that the empty result came
    // from the stop.
    EXPECT_EQ(ImportScanner::scan({dir.path(), dir / "a.mov"}, true, nullptr).size(), 2u);
}

TEST(ImportScannerTest, ReturnsAtMostTheVideoCapSpreadInSourceOrder) {
    // Pins the default, since the cases below pass small limits of their own instead of creating
    // thousands of files.
    EXPECT_EQ(ImportScanner::maxVideos, 20'000);
    TempDir dir;
    createEntries(dir / "first", 3, "A", ".mov");
    createEntries(dir / "second", 4, "B", ".mov");
    // Without a cap these sources give 3 + 4 + 1 = 8 records, A1.mov being found a second time as
    // a file.
    const std::vector<fs::path> sources{dir / "first", dir / "second", dir / "first/A1.mov"};
    // With a cap of 5 the first folder gives its 3 videos and the second only 2, so earlier
    // sources are served in full first.
    const auto videos = ImportScanner::scan(sources, false, nullptr, {.maxVideos = 5});
    EXPECT_EQ(foundNames(videos, dir.path()).size(), 5u);
    EXPECT_EQ(std::count_if(videos.begin(), videos.end(),
                            [&](const ScannedVideo& v) { return v.path.parent_path() == dir / "first"; }),
              3);
    // The two folders use up a cap of 7, and the single file is left out. A cap of 8 is reached
    // exactly and cuts nothing.
    EXPECT_EQ(ImportScanner::scan(sources, false, nullptr, {.maxVideos = 7}).size(), 7u);
    EXPECT_EQ(ImportScanner::scan(sources, false, nullptr, {.maxVideos = 8}).size(), 8u);
}

TEST(ImportScannerTest, StopsAfterTheVisitCapAndScansNoFurtherSource) {
    EXPECT_EQ(ImportScanner::maxVisitedEntries, 250'000);
    TempDir dir;
    // Folders and other files count as visits too; the video after them is the visit past the cap.
    createEntries(dir / "many", 3, "d", "", true);
    // Together with the three folders this makes 5 visits, so last/v.mov is the sixth.
    createEntries(dir / "many", 2, "f", ".txt");
    touch(dir / "last/v.mov");
    touch(dir / "single.mov");
    const std::vector<fs::path> sources{dir / "many", dir / "last", dir / "single.mov"};
    // The three subfolders are empty, so entering them adds no visits and both modes count alike.
    for (bool recursive : {false, true}) {
        // A cap of 6 just admits v.mov, and single.mov follows. With 5, v.mov goes past the cap
        // and the whole scan ends there, so single.mov is not reached although it would cost no
        // visit.
        EXPECT_EQ(ImportScanner::scan(sources, recursive, nullptr, {.maxVisitedEntries = 6}).size(), 2u);
        EXPECT_TRUE(ImportScanner::scan(sources, recursive, nullptr, {.maxVisitedEntries = 5}).empty());
    }
    // A single-file source is no visit.
    EXPECT_EQ(ImportScanner::scan({dir / "single.mov"}, false, nullptr, {.maxVisitedEntries = 0}).size(), 1u);
}

}  // namespace
}  // namespace dorvik
