/*
 * Exercises the copying of a camera's sidecar beside an exported clip, with real files in a
 * temporary folder. A scene builds a clip folder, an export folder and a third folder outside
 * both; the tests put a sidecar in the first and ask for a copy into the second. Refusals come as
 * SidecarCopyError with a code and a sentence, which outcome turns into values to compare; a write
 * that fails is expected as FileError, from calls made without outcome. The table of refusals
 * depends on the order of the rules, since one case can break several of them. A refused copy must
 * leave the listing of the export folder as it was.
 */
#include "export/CameraSidecarCopy.h"

#include "platform/base/FileError.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace dorvik;
using namespace dorvik::CameraSidecarCopy;
namespace fs = std::filesystem;

namespace {

// The JSON is put together without escaping, so the clip name must hold no quote or backslash. For
// A001C003 the result is the 24 bytes {"clipName": "A001C003"}.
std::string metadataNaming(const std::string& clip) { return R"({"clipName": ")" + clip + R"("})"; }

// A clip folder with A001C003.MP4, an export folder, and a place outside both.
struct SidecarScene {
    // Members are initialised in the order they are declared, and the paths below are built from
    // dir, so dir has to stay first.
    test::TempDir dir;
    fs::path clips = dir / "clips";
    fs::path out = dir / "out";
    fs::path outside = dir / "elsewhere";
    // The stem A001C003 is what the names and the contents of the sidecars are measured against.
    fs::path clip = clips / "A001C003.MP4";

    SidecarScene() {
        fs::create_directories(clips);
        fs::create_directories(out);
        fs::create_directories(outside);
        // The clip holds a word instead of media. The copies below succeed with it, so the checks
        // go by the clip's name and place, not by its pictures.
        test::writeFile(clip, "video");
    }
    fs::path sidecar(const std::string& name, const std::string& content) {
        test::writeFile(clips / name, content);
        return clips / name;
    }
    // The clip's path tells the copy which folder the source must lie in, and out is the folder
    // the destination must lie in.
    void copy(const fs::path& source, const fs::path& destination) {
        copySidecar(source.string(), destination.string(), clip.string(), out.string());
    }
};

// The code and sentence of the refusal, or {0, ""} when the copy went through.
std::pair<int, std::string> outcome(const std::function<void()>& run) {
    // Just SidecarCopyError becomes a value. Any other exception leaves through the caller and
    // fails the test, so the pair of 0 and an empty text means that run returned normally.
    try {
        run();
        return {0, ""};
    } catch (const SidecarCopyError& e) {
        return {e.code(), e.what()};
    }
}

// The iterator gives entries in no fixed order, hence the sort. It also gives names that begin
// with a dot, so a temporary file left behind would show in a comparison.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// These folders are not made by the test, because containment is judged on the text of the two
// paths. A slash at the end of the parent changes nothing, and a file may lie several folders
// deep.
TEST(CameraSidecarCopy, RequireContainedIsStrictAndTextual) {
    EXPECT_NO_THROW(requireContained("/a/clips/x.xml", "/a/clips", "l"));
    EXPECT_NO_THROW(requireContained("/a/clips/d/e/x.xml", "/a/clips/", "l"));
    // A folder does not contain itself. /a/clips2/x.xml starts with the same characters as
    // /a/clips, so a bare prefix comparison would let it in; the match has to end at a separator.
    const std::vector<std::pair<std::string, std::string>> refused{{"/a/clips", "/a/clips"},
                                                                  {"/a/clips2/x.xml", "/a/clips"},
                                                                  {"/b/x.xml", "/a/clips"}};
    for (const auto& [child, parent] : refused) {
        // The label opens the sentence. Source and destination share code 3, so the label is what
        // tells them apart.
        const auto [code, text] = outcome([&] { requireContained(child, parent, "sidecar source"); });
        EXPECT_EQ(code, 3) << child;
        EXPECT_EQ(text, "sidecar source escapes containing folder: child=" + child + " parent=" + parent);
    }
}

TEST(CameraSidecarCopy, CopiesSidecarsThatBelongToTheClip) {
    struct Case {
        std::string name;
        std::string content;
    };
    // Upper-case extensions, the M01 suffix, XML naming the clip, JSON at exactly the size cap.
    std::string atCap = metadataNaming("A001C003");
    // Spaces after the closing brace leave the JSON valid. The file becomes 8 * 1024 * 1024 =
    // 8,388,608 bytes, which is still accepted; the table of refusals tries one byte more.
    atCap.resize(8 * 1024 * 1024, ' ');
    // The clip may be named in an attribute, in an element or in a JSON value. The second content
    // spells it a001c003 and still passes: the content is compared without regard to case, unlike
    // the file name.
    const std::vector<Case> cases{
        {"A001C003.XMP", R"(<x><Clip name="A001C003"/></x>)"},
        {"A001C003M01.XML", R"(<x><Clip><Name>a001c003</Name></Clip></x>)"},
        {"A001C003.json", atCap},
    };
    for (const Case& c : cases) {
        SidecarScene scene;
        // The extension comes with its dot, which substr(1) drops because the name before it
        // already ends in one: A001C003.XMP gives .XMP, then Export_01.XMP, with the case kept.
        const fs::path destination = scene.out / ("Export_01." + fs::path(c.name).extension().string().substr(1));
        const fs::path source = scene.sidecar(c.name, c.content);
        // Thirty hours in the past, so that a copy that kept its own creation time could not pass
        // for one that took over the source's.
        fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(30));
        // These bits are 0640. A new file under the usual umask of 022 would get 0644, so equality
        // below shows that the mode was carried over.
        fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const auto [code, text] = outcome([&] { scene.copy(source, destination); });
        EXPECT_EQ(code, 0) << c.name << ": " << text;
        EXPECT_EQ(test::readFile(destination), c.content) << c.name;
        EXPECT_EQ(fs::last_write_time(destination), fs::last_write_time(source)) << c.name;
        EXPECT_EQ(fs::status(destination).permissions(), fs::status(source).permissions()) << c.name;
        // One name and no other: the temporary file the bytes went through is gone as well.
        EXPECT_EQ(namesIn(scene.out), std::vector<std::string>{destination.filename().string()});
    }
}

// A prepared sidecar may wait long for its clip to land. Meanwhile it carries the time it was written, like every
// other temporary file of a live writer; it takes the card's times as it takes its name.
TEST(CameraSidecarCopy, APendingSidecarCarriesTheTimeItWasWrittenUntilItLands) {
    SidecarScene scene;
    const fs::path source = scene.sidecar("A001C003.XML", R"(<x><Clip name="A001C003"/></x>)");
    const auto cardTime = fs::last_write_time(source) - std::chrono::hours(24 * 30);
    fs::last_write_time(source, cardTime);
    const fs::path destination = scene.out / "Export_01.XML";
    // Preparing checks the sidecar and writes its bytes under a temporary name; the destination's
    // name and the card's time come with landSidecar. The PendingFile has to stay alive between
    // the two steps.
    PendingFile pending =
        prepareSidecar(source.string(), destination.string(), scene.clip.string(), scene.out.string());
    // The waiting file lies in the export folder itself, beside the name it will take.
    const std::vector<std::string> waiting = namesIn(scene.out);
    ASSERT_EQ(waiting.size(), 1u);
    // The source was written a moment ago and then set back 30 days, so now is about cardTime plus
    // 30 days. Asking for more than 29 leaves a day of slack and still rules out the card's own
    // time.
    EXPECT_GT(fs::last_write_time(scene.out / waiting[0]), cardTime + std::chrono::hours(24 * 29)) << waiting[0];
    landSidecar(pending, destination);
    EXPECT_EQ(namesIn(scene.out), std::vector<std::string>{"Export_01.XML"});
    EXPECT_EQ(fs::last_write_time(destination), cardTime);
}

// Each case builds its own scene and names the one rule that must answer. Code 7 serves two
// refusals, a sidecar of another clip and a name already taken, so the sentence has to be compared
// along with the code.
TEST(CameraSidecarCopy, RefusesByTheFirstFailingRule) {
    struct Case {
        const char* what;
        std::function<std::pair<fs::path, fs::path>(SidecarScene&)> arrange;  // gives source and destination
        int code;
        // The sentence is a function because it quotes paths in a temporary folder that exists
        // once arrange has run.
        std::function<std::string(const fs::path& source, const fs::path& destination)> message;
    };
    const std::string ok = metadataNaming("A001C003");
    const std::vector<Case> cases{
        {"wrong extension, even when it also fails later rules",
         [](SidecarScene& s) { return std::pair{s.sidecar("B.txt", "x"), s.out / "B.txt"}; }, 6,
         [](const fs::path& src, const fs::path&) {
             // B.txt has another clip's stem and content that names no clip, which would give 7 or
             // 9. The expected 6 shows that the extension is judged first.
             return "sidecar source is not a camera sidecar (xml/xmp/json), refusing to copy: " + src.string();
         }},
        {"stems compare with case",
         [&](SidecarScene& s) { return std::pair{s.sidecar("a001c003.xml", ok), s.out / "a.xml"}; }, 7,
         [](const fs::path& src, const fs::path&) {
             // The stem must match letter for letter, although the content may name the clip in
             // either case.
             return "sidecar name does not belong to the clip (a001c003 vs A001C003), refusing to copy: " +
                    src.string();
         }},
        {"only M and two digits may follow the stem",
         [&](SidecarScene& s) { return std::pair{s.sidecar("A001C003_M01.xml", ok), s.out / "a.xml"}; }, 7,
         [](const fs::path& src, const fs::path&) {
             // After the stem A001C003 the rest is _M01. The underscore makes it fail, while M01
             // on its own is accepted in the test above.
             return "sidecar name does not belong to the clip (A001C003_M01 vs A001C003), refusing to copy: " +
                    src.string();
         }},
        {"one byte over the cap",
         [&](SidecarScene& s) {
             std::string big = ok;
             // This makes 8,388,609 bytes, so the cap itself is the largest size that passes.
             big.resize(8 * 1024 * 1024 + 1, ' ');
             return std::pair{s.sidecar("A001C003.json", big), s.out / "a.json"};
         },
         8,
         [](const fs::path& src, const fs::path&) {
             return "sidecar source is not a plain file under 8MB, refusing to copy: " + src.string();
         }},
        {"a source that is a link is not a plain file",
         [&](SidecarScene& s) {
             test::writeFile(s.outside / "real.json", ok);
             // The link leads out of the clip folder, yet the code is 8 and not 4: a source that
             // is itself a link is refused as no plain file, whereas 4 stands for a linked folder
             // on the way to it.
             fs::create_symlink(s.outside / "real.json", s.clips / "A001C003.json");
             return std::pair{s.clips / "A001C003.json", s.out / "a.json"};
         },
         8,
         [](const fs::path& src, const fs::path&) {
             return "sidecar source is not a plain file under 8MB, refusing to copy: " + src.string();
         }},
        {"a folder is not a plain file",
         [&](SidecarScene& s) {
             fs::create_directory(s.clips / "A001C003.xml");
             return std::pair{s.clips / "A001C003.xml", s.out / "a.xml"};
         },
         8,
         [](const fs::path& src, const fs::path&) {
             return "sidecar source is not a plain file under 8MB, refusing to copy: " + src.string();
         }},
        {"content naming another clip",
         [&](SidecarScene& s) {
             // Name, place and size are all right here, so the content check is what answers.
             return std::pair{s.sidecar("A001C003.json", metadataNaming("B002C001")), s.out / "a.json"};
         },
         9,
         [](const fs::path& src, const fs::path&) {
             return "sidecar content does not look like camera metadata for A001C003, refusing to copy: " +
                    src.string();
         }},
        {"source beside, not inside, the clip's folder",
         [&](SidecarScene& s) {
             // The folder clips2 shares its first letters with clips. This is the textual rule of
             // the first test, now reached through the whole copy.
             test::writeFile(s.dir / "clips2" / "A001C003.json", ok);
             return std::pair{s.dir / "clips2" / "A001C003.json", s.out / "a.json"};
         },
         3,
         [&](const fs::path& src, const fs::path&) {
             // Two steps up from clips2/A001C003.json is the scene's root, and clips below it is
             // the folder the sentence must name.
             return "sidecar source escapes containing folder: child=" + src.string() +
                    " parent=" + (src.parent_path().parent_path() / "clips").string();
         }},
        {"destination outside the export folder, written with dots",
         [&](SidecarScene& s) {
             // As written, this path begins with the export folder and leaves it again through the
             // dots.
             return std::pair{s.sidecar("A001C003.json", ok), s.out / ".." / "elsewhere" / "a.json"};
         },
         3,
         [&](const fs::path& src, const fs::path&) {
             const fs::path root = src.parent_path().parent_path();
             // The child is quoted without its dots: the path is normalised before it is compared,
             // which is how out/../elsewhere is found to lie outside.
             return "sidecar destination escapes containing folder: child=" + (root / "elsewhere/a.json").string() +
                    " parent=" + (root / "out").string();
         }},
        {"source reached through a linked folder that leads out",
         [&](SidecarScene& s) {
             test::writeFile(s.outside / "A001C003.json", ok);
             // The text clips/sub/A001C003.json passes the containment rule; the way out shows
             // when the link is resolved.
             fs::create_directory_symlink(s.outside, s.clips / "sub");
             return std::pair{s.clips / "sub" / "A001C003.json", s.out / "a.json"};
         },
         4,
         [](const fs::path& src, const fs::path&) {
             return "sidecar source resolves outside its clip folder via a symlink, refusing to copy: " +
                    src.string();
         }},
        {"destination folder linked out of the export folder",
         [&](SidecarScene& s) {
             fs::create_directory_symlink(s.outside, s.out / "HD");
             return std::pair{s.sidecar("A001C003.json", ok), s.out / "HD" / "a.json"};
         },
         5,
         [](const fs::path&, const fs::path& dst) {
             return "sidecar destination resolves outside the export folder via a symlink, refusing to write: " +
                    dst.string();
         }},
        {"destination is a link to a file",
         [&](SidecarScene& s) {
             test::writeFile(s.out / "kept.json", "kept");
             // The link's target lies inside the export folder, so nothing escapes. It is refused
             // for being a link, and kept.json stays as it is.
             fs::create_symlink(s.out / "kept.json", s.out / "a.json");
             return std::pair{s.sidecar("A001C003.json", ok), s.out / "a.json"};
         },
         2,
         [](const fs::path&, const fs::path& dst) {
             return "sidecar destination is an existing symbolic link, refusing to overwrite: " + dst.string();
         }},
        {"destination is a dangling link",
         [&](SidecarScene& s) {
             // A link that leads nowhere gives code 7, the answer for a taken name, and not the 2
             // of a link to an existing file.
             fs::create_symlink(s.out / "missing.json", s.out / "a.json");
             return std::pair{s.sidecar("A001C003.json", ok), s.out / "a.json"};
         },
         7,
         [](const fs::path&, const fs::path&) {
             return std::string("Something that isn't a file is already at a.json. Rename it or pick another "
                                "export folder. Nothing was deleted.");
         }},
        {"destination is a folder",
         [&](SidecarScene& s) {
             test::writeFile(s.out / "a.json" / "inside", "kept");
             return std::pair{s.sidecar("A001C003.json", ok), s.out / "a.json"};
         },
         7,
         [](const fs::path&, const fs::path&) {
             return std::string("Something that isn't a file is already at a.json. Rename it or pick another "
                                "export folder. Nothing was deleted.");
         }},
    };
    for (const Case& c : cases) {
        SidecarScene scene;
        const auto [source, destination] = c.arrange(scene);
        // Listed after arrange, because several cases put links or files of their own into the
        // export folder.
        const auto before = namesIn(scene.out);
        const auto [code, text] = outcome([&] { scene.copy(source, destination); });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(text, c.message(source, destination)) << c.what;
        EXPECT_EQ(namesIn(scene.out), before) << c.what << ": a refusal leaves the export folder as it was";
        // Two destinations, the one with dots and the one through the linked HD folder, would land
        // here if they were followed.
        EXPECT_FALSE(fs::exists(scene.outside / "a.json")) << c.what;
    }
}

// A file already at the destination is someone else's: it is kept byte for byte and the copy refused. A write
// that cannot finish leaves no file and no temporary one.
TEST(CameraSidecarCopy, NeverReplacesAFileAtTheDestination) {
    SidecarScene scene;
    // 24 bytes of JSON and 4000 spaces make 4024 bytes, well above the 1000-byte limit set further
    // down, so that write has to break off.
    const std::string content = metadataNaming("A001C003") + std::string(4000, ' ');
    const fs::path source = scene.sidecar("A001C003.json", content);
    const fs::path destination = scene.out / "a.json";
    test::writeFile(destination, "old");
    const auto [code, text] = outcome([&] { scene.copy(source, destination); });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(text, "A file is already at a.json. Rename it or pick another export folder. Nothing was replaced.");
    EXPECT_EQ(test::readFile(destination), "old");
    EXPECT_EQ(namesIn(scene.out), std::vector<std::string>{"a.json"});

    // A write that cannot finish (the file-size limit stands in for a full disk).
    const fs::path fresh = scene.out / "b.json";
    // The limit holds for the whole process, so the old one is kept and put back before anything
    // else is written.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead, and the copy can report it.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The soft limit alone is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // EXPECT and not ASSERT: a failure here must not skip the lines that restore the limit and the
    // signal handler.
    EXPECT_THROW(scene.copy(source, fresh), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(namesIn(scene.out), std::vector<std::string>{"a.json"}) << "the temporary file is removed";

    // The same copy goes through once the limit is lifted, so the failed attempt left nothing in
    // its way.
    scene.copy(source, fresh);
    EXPECT_EQ(test::readFile(fresh), content);
    EXPECT_EQ(test::readFile(destination), "old");
}

// A clip copied under a numbered or another name is still the camera's clip its sidecar names.
TEST(CameraSidecarCopy, ACopiedClipIsKnownByItsOriginalName) {
    SidecarScene scene;
    test::writeFile(scene.clips / "Interview_001.mp4", "video");
    // The file name follows the copied clip, Interview_001, while the content still names the
    // camera's A001C003.
    const fs::path source = scene.sidecar("Interview_001.XML", R"(<Clip name="A001C003"/>)");
    const auto copy = [&](const std::optional<std::string>& original) {
        return outcome([&] {
            // The scene's own copy passes A001C003.MP4 as the clip, so the test calls copySidecar
            // itself to give the renamed clip and its original name.
            copySidecar(source.string(), (scene.out / "x.XML").string(), (scene.clips / "Interview_001.mp4").string(),
                        scene.out.string(), original);
        });
    };
    // Without the original name the content is compared with Interview_001 and refused. This call
    // comes first and leaves x.XML free for the second, where the stem of the card's path,
    // A001C003, matches.
    EXPECT_EQ(copy(std::nullopt).first, 9);
    EXPECT_EQ(copy("/card/A001C003.MP4").first, 0);
    EXPECT_EQ(test::readFile(scene.out / "x.XML"), R"(<Clip name="A001C003"/>)");
}

TEST(CameraSidecarCopy, AMissingDestinationFolderIsAWriteFailure) {
    SidecarScene scene;
    const fs::path source = scene.sidecar("A001C003.json", metadataNaming("A001C003"));
    // HD is not made beforehand and the copy does not make it, so opening the file there fails.
    EXPECT_THROW(scene.copy(source, scene.out / "HD" / "a.json"), FileError);
}
