/*
 * Checks which extra files follow a clip into a package: its cache files first, then the camera
 * sidecar that lies beside it. Each part has a scene that builds a source, a package and an
 * outside folder in a temporary directory. A test plants files, runs the copy through carry() and
 * looks at what arrived. Both copies keep the same rules: links are not followed, nothing is
 * written outside the package, and a file already at the destination stays.
 */
#include "handoff/CacheCarryOver.h"

#include "support/MediaFixtures.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using namespace dorvik;
using namespace dorvik::SelectsHandoff;
namespace fs = std::filesystem;

namespace {

// A source project's cache and a package cache, with one clip whose id names its cache files.
struct CacheScene {
    // Must stay the first member, since the paths below are built from it in the order of
    // declaration.
    test::TempDir dir;
    fs::path from = dir / "project" / ".qvdorvik-cache";
    fs::path to = dir / "package" / ".qvdorvik-cache";
    // Lies beside the project and the package. Links and ".." paths lead here, so a leak shows up
    // as a file read from or written to this folder.
    fs::path outside = dir / "elsewhere";
    VideoItem clip;

    CacheScene() {
        fs::create_directories(from);
        fs::create_directories(to);
        fs::create_directories(outside);
        clip.id = "C1";
    }
    void put(const std::string& relative, const std::string& bytes = "jpeg") { test::writeFile(from / relative, bytes); }
    // A file of `size` bytes that takes no room on disk.
    void putSized(const std::string& relative, std::uintmax_t size) {
        // resize_file needs an existing file, so an empty one is written first.
        put(relative, "");
        fs::resize_file(from / relative, size);
    }
    // Looks at the entry itself without following a final link, so even a broken link placed in
    // the package counts as carried.
    bool carried(const std::string& relative) const { return fs::exists(fs::symlink_status(to / relative)); }
    // Returns the files that could not be placed, which the tests compare with the expected
    // report.
    std::vector<UnplacedCacheFile> carry() { return copyCacheArtifacts(clip, from, to); }
};

}  // namespace

TEST(CacheCarryOver, CarriesEachCacheFileOfTheClipToTheSamePlace) {
    CacheScene scene;
    scene.clip.transcriptPath = "transcripts/C1.json";
    Subclip a;
    a.id = "S1";
    scene.clip.subclips = {a};
    // Each file holds its own relative path as content, so the comparison after the copy also
    // shows that no two files were mixed up.
    for (const char* file : {"thumbnails/C1.jpg", "thumbnails/C1.color.jpg", "thumbnails/C1.rotated.jpg",
                             "subclip-thumbs/S1.jpg", "subclip-thumbs/S1.color.jpg", "transcripts/C1.json",
                             "C1/filmstrip/frame-00.jpg", "C1/filmstrip/frame-00.color.jpg",
                             "C1/filmstrip/FRAME-01.JPG", "C1/filmstrip/.hidden.jpg", "C1/filmstrip/notes.png",
                             "C1/filmstrip/nested/frame-02.jpg", "C1/proxy.mp4", "thumbnails/OTHER.jpg",
                             "proxies/C1.mov"})
        scene.put(file, file);
    scene.carry();

    struct Case {
        const char* file;
        bool carried;
    };
    // Thumbnails go in their plain and ".color" forms, but not in others such as ".rotated". From
    // the filmstrip folder go the JPEGs directly inside it, whatever the case of the extension and
    // even when hidden. Other types, nested folders, proxies and other clips' files stay behind.
    for (const Case& c : {Case{"thumbnails/C1.jpg", true}, {"thumbnails/C1.color.jpg", true},
                          {"subclip-thumbs/S1.jpg", true}, {"subclip-thumbs/S1.color.jpg", true},
                          {"transcripts/C1.json", true}, {"C1/filmstrip/frame-00.jpg", true},
                          {"C1/filmstrip/frame-00.color.jpg", true}, {"C1/filmstrip/FRAME-01.JPG", true},
                          {"C1/filmstrip/.hidden.jpg", true}, {"thumbnails/C1.rotated.jpg", false},
                          {"C1/filmstrip/notes.png", false}, {"C1/filmstrip/nested", false},
                          {"C1/proxy.mp4", false}, {"thumbnails/OTHER.jpg", false}, {"proxies/C1.mov", false}}) {
        EXPECT_EQ(scene.carried(c.file), c.carried) << c.file;
        if (c.carried) { EXPECT_EQ(test::readFile(scene.to / c.file), c.file); }
    }
    // No temporary file may remain after the copy.
    EXPECT_TRUE(test::namesStartingWith(scene.to / "thumbnails", ".tmp").empty());
}

TEST(CacheCarryOver, SizeCapsAreInclusive) {
    struct Case {
        const char* file;
        std::uintmax_t size;
        bool carried;
    };
    CacheScene scene;
    scene.clip.id = "C1";
    scene.clip.transcriptPath = "transcripts/C1.json";
    // A file of exactly the cap is carried, and one byte more is too much. The transcript is
    // measured against its own cap.
    const Case cases[] = {{"thumbnails/C1.jpg", kCacheFileCap, true},
                          {"thumbnails/C1.color.jpg", kCacheFileCap + 1, false},
                          {"transcripts/C1.json", kTranscriptCap + 1, false}};
    for (const Case& c : cases) scene.putSized(c.file, c.size);
    scene.carry();
    for (const Case& c : cases) {
        EXPECT_EQ(scene.carried(c.file), c.carried) << c.file;
        if (c.carried) { EXPECT_EQ(fs::file_size(scene.to / c.file), c.size); }
    }

    // The accepted transcript size needs a second scene, because a clip has one transcript file
    // and the first scene used it for the refused size. The recorded path "anything" leads
    // nowhere, yet the file is found by the clip's id.
    CacheScene transcript;
    transcript.clip.transcriptPath = "anything";
    transcript.putSized("transcripts/C1.json", kTranscriptCap);
    transcript.carry();
    EXPECT_TRUE(transcript.carried("transcripts/C1.json"));
}

// The transcript goes as the transcript screen finds it, by the clip's id: also when the clip's record of it was
// taken back by an undo (the sidecar kept). A clip without one carries nothing and reports nothing left out.
TEST(CacheCarryOver, TheTranscriptGoesByTheClipsIdWhateverTheClipRecords) {
    // Three recorded paths (none, empty, real), each with and without the file, make six runs. In
    // all six the file's presence alone decides.
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>("transcripts/C1.json")})
        for (const bool present : {true, false}) {
            SCOPED_TRACE(path.value_or("(none)") + (present ? ", present" : ", absent"));
            CacheScene scene;
            scene.clip.transcriptPath = path;
            if (present) scene.put("transcripts/C1.json", R"({"videoId":"C1"})");
            // Empty also when the transcript is absent: a file that does not exist is not reported
            // as left out.
            EXPECT_TRUE(scene.carry().empty());
            EXPECT_EQ(scene.carried("transcripts/C1.json"), present);
            if (present) {
                EXPECT_EQ(test::readFile(scene.to / "transcripts/C1.json"), R"({"videoId":"C1"})");
            }
        }
}

TEST(CacheCarryOver, RefusesLinksAndPathsLeavingEitherCache) {
    // A linked thumbnail, a thumbnails folder leading out of the cache, a linked filmstrip folder.
    CacheScene linkedFile;
    test::writeFile(linkedFile.outside / "secret.jpg", "secret");
    fs::create_directories(linkedFile.from / "thumbnails");
    // The name is the one expected for this clip, so being a link is the sole ground for refusing
    // it.
    fs::create_symlink(linkedFile.outside / "secret.jpg", linkedFile.from / "thumbnails" / "C1.jpg");
    fs::create_directories(linkedFile.outside / "strip");
    test::writeFile(linkedFile.outside / "strip" / "frame-00.jpg", "secret");
    fs::create_directories(linkedFile.from / "C1");
    // The folder behind this link holds a frame with a valid name, so a copy that followed the
    // link would find something to take.
    fs::create_symlink(linkedFile.outside / "strip", linkedFile.from / "C1" / "filmstrip");
    linkedFile.carry();
    EXPECT_FALSE(linkedFile.carried("thumbnails/C1.jpg"));
    EXPECT_FALSE(linkedFile.carried("C1/filmstrip"));
    // The link does lead to a directory, but to one outside the given root, so the answer is
    // false.
    EXPECT_FALSE(isContainedDirectory(linkedFile.from / "C1" / "filmstrip", linkedFile.from));

    CacheScene linkedFolder;
    test::writeFile(linkedFolder.outside / "C1.jpg", "secret");
    // Here the file itself is an ordinary one and its parent folder is the link, so checking the
    // last path component would not be enough.
    fs::create_directory_symlink(linkedFolder.outside, linkedFolder.from / "thumbnails");
    linkedFolder.carry();
    EXPECT_FALSE(linkedFolder.carried("thumbnails/C1.jpg"));

    // A destination folder that leads out of the package cache is not written through.
    CacheScene outward;
    outward.put("thumbnails/C1.jpg");
    fs::create_directory_symlink(outward.outside, outward.to / "thumbnails");
    outward.carry();
    // Looks in the outside folder, because that is where a write through the link would land.
    EXPECT_FALSE(fs::exists(outward.outside / "C1.jpg"));

    // The gate itself: a source outside its root, the root itself, a destination outside its root.
    CacheScene gate;
    gate.put("thumbnails/C1.jpg");
    test::writeFile(gate.outside / "x.jpg", "x");
    // These three calls go straight to the copy of a single file, passing both roots. The files
    // are tiny, so the size cap plays no part in the refusals.
    copyCacheFile(gate.outside / "x.jpg", gate.to / "x.jpg", gate.from, gate.to, kCacheFileCap);
    copyCacheFile(gate.from / "thumbnails" / "C1.jpg", gate.outside / "y.jpg", gate.from, gate.to, kCacheFileCap);
    // The path starts with the source root as text but leaves it: the three ".." undo
    // "thumbnails", the cache folder and "project", which leads to elsewhere/x.jpg. Comparing
    // prefixes without resolving the path would accept it.
    copyCacheFile(gate.from / "thumbnails" / ".." / ".." / ".." / "elsewhere" / "x.jpg", gate.to / "z.jpg", gate.from,
                  gate.to, kCacheFileCap);
    EXPECT_FALSE(fs::exists(gate.to / "x.jpg"));
    EXPECT_FALSE(fs::exists(gate.outside / "y.jpg"));
    EXPECT_FALSE(fs::exists(gate.to / "z.jpg"));
}

TEST(CacheCarryOver, UnsafeIdsLoseTheirFilesOnly) {
    CacheScene scene;
    // The subclip named empty never gets an id below. The good one comes last in the list, so a
    // bad id must not end the loop early.
    Subclip good, dots, slash, empty;
    good.id = "S1";
    dots.id = "..";
    slash.id = "a/b";
    scene.clip.subclips = {dots, slash, empty, good};
    // Files are planted where the bad ids would point: ".." plus ".jpg" gives "...jpg", and "a/b"
    // gives a nested file. They stay behind because of the id, not because they are missing.
    for (const char* file : {"subclip-thumbs/S1.jpg", "subclip-thumbs/a/b.jpg", "subclip-thumbs/...jpg"}) scene.put(file);
    scene.carry();
    EXPECT_TRUE(scene.carried("subclip-thumbs/S1.jpg"));
    EXPECT_FALSE(scene.carried("subclip-thumbs/a/b.jpg"));
    EXPECT_FALSE(scene.carried("subclip-thumbs/...jpg"));

    // A clip's id names its cache files, so with a bad one nothing at all is carried and the
    // package cache stays empty.
    for (const char* id : {"", ".", "..", "a/b", "a\\b"}) {
        CacheScene unsafe;
        unsafe.clip.id = id;
        unsafe.put("thumbnails/" + std::string(id) + ".jpg");
        unsafe.carry();
        EXPECT_TRUE(fs::is_empty(unsafe.to)) << id;
    }
}

TEST(CacheCarryOver, AnExistingFileAtTheDestinationStaysAndIsReported) {
    CacheScene scene;
    scene.put("thumbnails/C1.jpg", "new");
    scene.put("thumbnails/C1.color.jpg", "graded");
    test::writeFile(scene.to / "thumbnails" / "C1.jpg", "old");
    // The report gives the path relative to the cache and a reason in words. One entry is
    // expected: the ".color" thumbnail is still placed after the conflict.
    EXPECT_EQ(scene.carry(), (std::vector<UnplacedCacheFile>{
                                 {"thumbnails/C1.jpg", "another file already has its name in the package"}}));
    EXPECT_EQ(test::readFile(scene.to / "thumbnails" / "C1.jpg"), "old");
    EXPECT_EQ(test::readFile(scene.to / "thumbnails" / "C1.color.jpg"), "graded");
    EXPECT_EQ(test::namesStartingWith(scene.to / "thumbnails", ".tmp").size(), 0u);
}

// A project from someone else whose cache folder, or a kind or clip folder in it, is a link to a folder of the
// user's: nothing of what the link leads to is carried, and nothing is reported missing.
TEST(CacheCarryOver, NothingIsCarriedFromACacheReachedThroughALink) {
    // The empty text stands for the cache folder itself; the others are folders inside it.
    for (const char* linked : {"", "transcripts", "thumbnails", "C1"}) {
        SCOPED_TRACE(linked);
        CacheScene scene;
        scene.clip.transcriptPath = "transcripts/C1.json";
        const fs::path link = *linked ? scene.from / linked : scene.from;
        // The files are first written to real folders. The chosen folder is then moved away and a
        // link put in its place, so the link leads to content that would otherwise be carried.
        for (const char* file : {"thumbnails/C1.jpg", "transcripts/C1.json", "C1/filmstrip/frame-00.jpg"})
            scene.put(file, "the user's");
        fs::rename(link, scene.outside / "mine");
        fs::create_directory_symlink(scene.outside / "mine", link);
        EXPECT_TRUE(scene.carry().empty());
        // With the whole cache linked, nothing arrives. Otherwise just the files under the linked
        // folder are held back: for "C1" the frame stays, while the thumbnail and the transcript
        // go. The added "/" makes the prefix match a whole folder name.
        for (const char* file : {"thumbnails/C1.jpg", "transcripts/C1.json", "C1/filmstrip/frame-00.jpg"})
            EXPECT_EQ(scene.carried(file), *linked && !std::string(file).starts_with(std::string(linked) + "/"))
                << file;
    }
}

namespace {

// A clip folder with C0001.MP4 and a package whose media folder receives it as Interview_001.mp4.
struct SidecarScene {
    test::TempDir dir;
    fs::path clips = dir / "card";
    fs::path package = dir / "Trip";
    fs::path media = package / "media";
    fs::path outside = dir / "elsewhere";
    fs::path clip = clips / "C0001.MP4";

    SidecarScene() {
        fs::create_directories(clips);
        fs::create_directories(media);
        fs::create_directories(outside);
        test::writeFile(clip, "video");
    }
    // The default content names clip C0001, so a sidecar is accepted unless the test changes its
    // name, place, size or content. A second call with the same name replaces the file.
    fs::path sidecar(const std::string& name, const std::string& content = R"(<Clip name="C0001"/>)") {
        test::writeFile(clips / name, content);
        return clips / name;
    }
    // The package folder is passed as the boundary for writing. The delivered name may contain
    // "..", which one test uses to aim outside it.
    void carry(const std::optional<std::string>& sidecarPath, const std::string& deliveredAs = "Interview_001.mp4") {
        copyCameraSidecar(sidecarPath, clip.string(), media / deliveredAs, package);
    }
};

}  // namespace

// The stem "C0001M01" is accepted for clip C0001, although it is longer than the clip's own. The
// copy takes its stem from the delivered media file and keeps the sidecar's extension, upper case
// included.
TEST(SidecarCarryOver, CarriesAnAcceptedSidecarUnderTheMediaStemWithItsOwnExtension) {
    SidecarScene scene;
    const fs::path sidecar = scene.sidecar("C0001M01.XML");
    scene.carry(sidecar.string());
    EXPECT_EQ(test::readFile(scene.media / "Interview_001.XML"), R"(<Clip name="C0001"/>)");
    EXPECT_TRUE(test::namesStartingWith(scene.media, ".tmp").empty());

    SidecarScene json;
    // The content says "c0001" while the clip is C0001, so the name inside is compared without
    // regard to case.
    json.carry(json.sidecar("C0001.json", R"({"clipName": "c0001"})").string(), "C0001.MP4");
    EXPECT_TRUE(fs::exists(json.media / "C0001.json"));
}

TEST(SidecarCarryOver, RefusedSidecarsLeaveNoFile) {
    struct Case {
        const char* label;
        // Receives the scene, so a case can plant its files there before it returns the path to
        // try.
        std::function<std::optional<std::string>(SidecarScene&)> sidecar;
    };
    const Case cases[] = {
        {"missing path", [](SidecarScene&) { return std::nullopt; }},
        {"empty path", [](SidecarScene&) { return std::string(); }},
        {"another clip's stem", [](SidecarScene& s) { return s.sidecar("C0002.xml", R"(<Clip name="C0002"/>)").string(); }},
        {"content naming another clip", [](SidecarScene& s) { return s.sidecar("C0001.xml", R"(<Clip name="C0002"/>)").string(); }},
        {"not a sidecar extension", [](SidecarScene& s) { return s.sidecar("C0001.txt").string(); }},
        {"over 8 MiB",
         [](SidecarScene& s) {
             const fs::path p = s.sidecar("C0001.xml");
             // Grows the acceptable sidecar to 8,388,609 bytes, one more than the limit.
             fs::resize_file(p, 8 * 1024 * 1024 + 1);
             return p.string();
         }},
        {"a link to a sidecar elsewhere",
         [](SidecarScene& s) {
             test::writeFile(s.outside / "C0001.xml", R"(<Clip name="C0001"/>)");
             // The name, folder and content would all be accepted; what lies at that path is a
             // link, though, not a file.
             fs::create_symlink(s.outside / "C0001.xml", s.clips / "C0001.xml");
             return (s.clips / "C0001.xml").string();
         }},
        {"outside the clip's folder",
         [](SidecarScene& s) {
             // Name and content fit the clip again, but the file is not in the clip's folder.
             test::writeFile(s.outside / "C0001.xml", R"(<Clip name="C0001"/>)");
             return (s.outside / "C0001.xml").string();
         }},
        {"missing file", [](SidecarScene& s) { return (s.clips / "C0001.xml").string(); }},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so files planted by one cannot affect the next.
        SidecarScene scene;
        scene.carry(c.sidecar(scene));
        // The empty prefix matches any name, so the media folder must hold nothing at all,
        // temporary files included.
        EXPECT_TRUE(test::namesStartingWith(scene.media, "").empty()) << c.label;
    }
}

TEST(SidecarCarryOver, NeverWritesOverAnExistingFileOrThroughALink) {
    // Two media files sharing a stem: the second clip's sidecar does not replace the first one's.
    SidecarScene scene;
    scene.carry(scene.sidecar("C0001.xml").string(), "A.mov");
    // Changes the source between the two copies, so the content of A.xml tells which of them wrote
    // it. Both "A.mov" and "A.mp4" lead to that name.
    scene.sidecar("C0001.xml", R"(<Clip name="C0001" other="yes"/>)");
    scene.carry((scene.clips / "C0001.xml").string(), "A.mp4");
    EXPECT_EQ(test::readFile(scene.media / "A.xml"), R"(<Clip name="C0001"/>)");

    SidecarScene linked;
    // The link's target does not exist, so a test for existence that follows links would call the
    // name free, and writing to it would create planted.xml outside the package.
    fs::create_symlink(linked.outside / "planted.xml", linked.media / "A.xml");
    linked.carry(linked.sidecar("C0001.xml").string(), "A.mov");
    EXPECT_FALSE(fs::exists(linked.outside / "planted.xml"));

    // A media file whose folder lies outside the package.
    SidecarScene escaping;
    // From the media folder, "../../elsewhere" climbs out of the package and ends in the outside
    // folder.
    escaping.carry(escaping.sidecar("C0001.xml").string(), "../../elsewhere/A.mov");
    EXPECT_FALSE(fs::exists(escaping.outside / "A.xml"));
}

TEST(SidecarCarryOver, NamesAndLastPathComponents) {
    struct NameCase {
        const char* media;
        const char* sidecar;
        const char* carried;
    };
    // The last extension alone is removed from the media name, so "a.b.mov" gives "a.b.xml". A
    // sidecar without an extension adds none.
    for (const NameCase& c : {NameCase{"Interview_001.mp4", "/card/C0001M01.XML", "Interview_001.XML"},
                              {"A001.MOV", "/card/A001.xmp", "A001.xmp"},
                              {"noext", "/card/noext.json", "noext.json"},
                              {"a.b.mov", "/card/a.xml", "a.b.xml"},
                              {"clip.mov", "/card/clip", "clip"}})
        EXPECT_EQ(carriedSidecarName(c.media, c.sidecar), c.carried) << c.media << " " << c.sidecar;

    struct PathCase {
        std::optional<std::string> path;
        std::optional<std::string> last;
    };
    // Trailing slashes are ignored, so "/Volumes/Card/" gives "Card". A path with nothing besides
    // slashes has no last component, and an empty or missing path gives none either.
    for (const PathCase& c : {PathCase{std::nullopt, std::nullopt},
                              {"", std::nullopt},
                              {"/", std::nullopt},
                              {"//", std::nullopt},
                              {"/Volumes/Card/C0001.MP4", "C0001.MP4"},
                              {"/Volumes/Card/", "Card"},
                              {"C0001.MP4", "C0001.MP4"}})
        EXPECT_EQ(safeLastPathComponent(c.path), c.last) << c.path.value_or("<none>");
}
