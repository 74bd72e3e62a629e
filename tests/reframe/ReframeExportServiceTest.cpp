#include "reframe/ReframeExportService.h"

#include "RenderProbe.h"
#include "export/ProxyInvariant.h"
#include "platform/media/MediaError.h"
#include "support/Await.h"
#include "support/FuseDrive.h"
#include "support/MediaFixtures.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <map>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using ReframeExportService::Input;
using ReframeExportService::ServiceError;

namespace {

// 1 s at 30 fps, 320×240, the left half red and the right half blue; with a tone unless silent.
fs::path makeHalves(const TempDir& dir, bool silent = true) {
    const auto out = dir / (silent ? "halves.mp4" : "halves-tone.mp4");
    QStringList args{"-f", "lavfi", "-i",
                     "color=red:size=320x240:rate=30:duration=1,drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill"};
    if (!silent) args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=1";
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-g" << "15";
    if (!silent) args << "-c:a" << "aac" << "-ac" << "1" << "-shortest";
    generateMedia(out, args);
    return out;
}

Input unheld(const fs::path& source, const fs::path& destination, NormalizedRect crop = {0, 0, 1, 1}) {
    Input input;
    input.source = source;
    input.destination = destination;
    input.outputWidth = 90;
    input.outputHeight = 160;
    input.crop = crop;
    return input;
}

// Into `destination`'s folder as the user picked it: there (made here when it is not yet), held from now on.
Input small(const fs::path& source, const fs::path& destination, NormalizedRect crop = {0, 0, 1, 1}) {
    Input input = unheld(source, destination, crop);
    fs::create_directories(destination.parent_path());
    input.folder = OpenFolder::openFollowingLinks(destination.parent_path());
    return input;
}

// Into the project's own "reframes" below the project's folder `project`, held as it was when the project opened.
Input intoOwnFolder(const fs::path& source, const fs::path& project) {
    Input input = unheld(source, project / "reframes" / "out.mp4");
    input.folder = OpenFolder::openFollowingLinks(project);
    input.ownFolder = true;
    return input;
}

struct Outcome {
    std::optional<fs::path> written;
    std::optional<ServiceError> error;
    std::string otherError;
    std::vector<double> progress;
    bool progressOnMainThread = true;
};

Outcome renderOnce(const Input& input, std::shared_ptr<CancelToken> token = {},
               std::function<void(double, CancelToken&)> onProgress = {},
               AVExportSession::GradeFilterMaker makeGrade = {},
               ReframeExportService::FolderOpened folderOpened = {}) {
    if (!token) token = std::make_shared<CancelToken>();
    Outcome o;
    test::await([&]() -> QCoro::Task<> {
        std::function<void(double)> progress = [&](double p) {
            o.progress.push_back(p);
            o.progressOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            if (onProgress) onProgress(p, *token);
        };
        try {
            QCoro::Task<fs::path> rendering =
                ReframeExportService::render(input, token, progress, makeGrade, folderOpened);
            o.written = co_await std::move(rendering);
        } catch (const ServiceError& e) {
            o.error = e;
        } catch (const std::exception& e) {
            o.otherError = e.what();
        }
    }());
    return o;
}

std::vector<std::string> leftovers(const fs::path& folder) { return namesStartingWith(folder, ".tmp."); }

// A render of `input` fails saying its destination folder is no longer reachable.
void expectRefusedAsUnreachable(const Input& input, const std::string& what) {
    const auto o = renderOnce(input);
    ASSERT_TRUE(o.error) << what << ": " << o.otherError;
    EXPECT_EQ(std::string(o.error->what()), "Write failed: the destination folder \u201C" +
                                                input.destination.parent_path().string() +
                                                "\u201D is no longer reachable")
        << what;
}

// A clip to render and a folder of someone else's, "theirs", holding a file of theirs named as the render's output.
struct TheirFolder {
    TempDir dir;
    fs::path clip = makeClip(dir, "clip.mp4", 1.0);
    fs::path theirs = dir / "theirs";
    std::map<std::string, std::string> before;

    TheirFolder() {
        writeFile(theirs / "out.mp4", "their own out.mp4");
        before = listing(theirs);
    }
    bool untouched() const { return listing(theirs) == before; }
};

}  // namespace

TEST(ReframeRender, WritesTheOutputSizeRateAndSound) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);  // 30 fps, 44.1/48 kHz tone
    const auto out = dir / "out" / "a.mp4";
    const auto o = renderOnce(small(clip, out));
    ASSERT_TRUE(o.written) << (o.error ? o.error->what() : o.otherError);
    EXPECT_EQ(*o.written, out);
    const RenderProbe p = probeRender(out);
    EXPECT_EQ(p.width, 90);
    EXPECT_EQ(p.height, 160);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.profile, "High");
    EXPECT_EQ(p.frameRate, "30/1");
    EXPECT_NEAR(p.videoDuration, 1.0, 1.0 / 30);
    EXPECT_EQ(p.frames, 30);
    EXPECT_TRUE(p.audio);
    EXPECT_EQ(p.audioCodec, "aac");
    EXPECT_EQ(p.sampleRate, 48000);
    EXPECT_EQ(p.channels, 2);
    EXPECT_FALSE(p.rotated);
    ASSERT_GE(o.progress.size(), 2u);
    EXPECT_EQ(o.progress.front(), 0.0);
    EXPECT_EQ(o.progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
    EXPECT_TRUE(o.progressOnMainThread);
    EXPECT_TRUE(leftovers(out.parent_path()).empty());
}

TEST(ReframeRender, TrimsFrameRatesAndAudioChoices) {
    TempDir dir;
    const auto withTone = makeHalves(dir, false);
    const auto silent = makeHalves(dir, true);
    const auto ntsc = makeRateClip(dir, "ntsc.mp4", "30000/1001", 1.0, 15, true, "160x120");
    struct Row {
        std::string name;
        fs::path source;
        std::optional<double> in, out;
        bool includeAudio;
        std::string rate;
        double duration;
        bool audio;
    };
    for (const Row& r :
         {Row{"trimmed", withTone, 0.25, 0.75, true, "30/1", 0.5, true},
          Row{"trim in only", withTone, -3.0, std::nullopt, true, "30/1", 1.0, true},
          Row{"audio left out", withTone, std::nullopt, std::nullopt, false, "30/1", 1.0, false},
          Row{"no audio to keep", silent, std::nullopt, 0.5, true, "30/1", 0.5, false},
          Row{"29.97 stays 29.97", ntsc, std::nullopt, std::nullopt, true, "30000/1001", 1.001, false}}) {
        Input input = small(r.source, dir / (r.name + ".mp4"));
        input.trimInSeconds = r.in;
        input.trimOutSeconds = r.out;
        input.includeAudio = r.includeAudio;
        const auto o = renderOnce(input);
        ASSERT_TRUE(o.written) << r.name << ": " << (o.error ? o.error->what() : o.otherError);
        const RenderProbe p = probeRender(input.destination);
        EXPECT_EQ(p.frameRate, r.rate) << r.name;
        const double frame = r.rate == "30000/1001" ? 1.001 / 30 : 1.0 / 30;
        EXPECT_NEAR(p.videoDuration, r.duration, frame) << r.name;
        EXPECT_EQ(p.audio, r.audio) << r.name;
    }
}

TEST(ReframeRender, PansFromTheStartCropToTheEndCrop) {
    TempDir dir;
    Input input = small(makeHalves(dir), dir / "pan.mp4", {0, 0, 0.25, 1});
    input.endCrop = NormalizedRect{0.75, 0, 0.25, 1};
    const auto o = renderOnce(input);
    ASSERT_TRUE(o.written) << (o.error ? o.error->what() : o.otherError);
    const auto colours = pictureColours(input.destination);
    ASSERT_EQ(colours.size(), 30u);
    EXPECT_TRUE(isRed(colours.front())) << colours.front()[0] << "," << colours.front()[1] << "," << colours.front()[2];
    EXPECT_TRUE(isBlue(colours.back())) << colours.back()[0] << "," << colours.back()[1] << "," << colours.back()[2];

    // Still: the right quarter throughout.
    input.endCrop.reset();
    input.crop = {0.75, 0, 0.25, 1};
    input.destination = dir / "still.mp4";
    ASSERT_TRUE(renderOnce(input).written);
    for (const Rgb& c : pictureColours(input.destination)) EXPECT_TRUE(isBlue(c));
}

TEST(ReframeRender, TurnsByTheFileOrTheManualRotation) {
    TempDir dir;
    // The file's own rotation, drawn as a player draws it: the left half of ours matches the left half of its.
    const auto rotated = makeRotatedClip(dir);
    const Rgb shownLeft = pictureColours(rotated, "iw/2:ih:0:0").front();
    Input input = small(rotated, dir / "turned.mp4", {0, 0, 0.5, 1});
    ASSERT_TRUE(renderOnce(input).written);
    const RenderProbe p = probeRender(input.destination);
    EXPECT_FALSE(p.rotated);
    const Rgb left = pictureColours(input.destination).front();
    EXPECT_TRUE(isRed(shownLeft) || isBlue(shownLeft));
    EXPECT_EQ(isRed(left), isRed(shownLeft));
    EXPECT_EQ(isBlue(left), isBlue(shownLeft));

    // A manual rotation replaces the file's: the left quarter of the turned halves clip.
    const auto halves = makeHalves(dir);
    struct Row {
        std::optional<int64_t> degrees;
        bool red;
    };
    for (const Row& r : {Row{std::nullopt, true}, Row{180, false}, Row{-180, false}, Row{540, false}, Row{45, true},
                         Row{0, true}}) {
        const std::string name = "manual " + std::to_string(r.degrees.value_or(-1)) + ".mp4";
        Input turned = small(halves, dir / name, {0, 0, 0.25, 1});
        turned.manualRotationDegrees = r.degrees;
        ASSERT_TRUE(renderOnce(turned).written);
        const Rgb c = pictureColours(turned.destination).front();
        EXPECT_EQ(isRed(c), r.red) << (r.degrees ? *r.degrees : -1);
        EXPECT_EQ(isBlue(c), !r.red) << (r.degrees ? *r.degrees : -1);
    }
}

TEST(ReframeRender, GradesOnlyANonNeutralGrade) {
    TempDir dir;
    const auto halves = makeHalves(dir);
    int made = 0;
    AVExportSession::GradeFilterMaker paintGreen = [&](const ColorAdjustment&) -> FrameFilter {
        ++made;
        return [](VideoFrame& f) {
            for (int y = 0; y < f.height; ++y) {
                uint8_t* row = f.data + y * f.bytesPerLine;
                for (int x = 0; x < f.width; ++x) {
                    row[4 * x] = 0;
                    row[4 * x + 1] = 255;
                    row[4 * x + 2] = 0;
                }
            }
        };
    };
    ColorAdjustment neutral;  // disabled
    ColorAdjustment warm;
    warm.enabled = true;
    warm.temperature = 0.3;
    int render = 0;
    for (const auto& [grade, green] : std::vector<std::pair<std::optional<ColorAdjustment>, bool>>{
             {std::nullopt, false}, {neutral, false}, {warm, true}}) {
        made = 0;
        Input input = small(halves, dir / ("graded " + std::to_string(++render) + ".mp4"));
        input.colorAdjustment = grade;
        ASSERT_TRUE(renderOnce(input, {}, {}, paintGreen).written);
        EXPECT_EQ(made, green ? 1 : 0);
        for (const Rgb& c : pictureColours(input.destination)) EXPECT_EQ(isGreen(c), green);
    }
}

TEST(ReframeRender, RefusalsBeforeAnythingIsWritten) {
    TempDir dir;
    const auto destination = dir / "out.mp4";
    writeFile(destination, "old");

    const auto noVideo = renderOnce(small(makeAudioOnly(dir), destination));
    ASSERT_TRUE(noVideo.error);
    EXPECT_EQ(std::string(noVideo.error->what()), "Source has no video track: tone.m4a");

    Input trim = small(makeHalves(dir), destination);
    trim.trimInSeconds = 0.5;
    trim.trimOutSeconds = 0.54;
    const auto invalid = renderOnce(trim);
    ASSERT_TRUE(invalid.error);
    EXPECT_EQ(std::string(invalid.error->what()), "Trim invalid: in=0.5, out=0.54");

    const auto proxy = dir / "P" / ".qvdorvik-cache" / "proxies" / "p.mp4";
    fs::create_directories(proxy.parent_path());
    fs::copy_file(makeHalves(dir), proxy);
    const auto blocked = renderOnce(small(proxy, destination));
    EXPECT_TRUE(blocked.otherError.starts_with("Export blocked: ")) << blocked.otherError;

    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(ReframeRender, NeverReplacesWhatIsAtTheDestination) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    const auto destination = dir / "out.mp4";

    // Graceful has no effect on a render: it finishes whole.
    const auto graceful = renderOnce(small(clip, destination), {}, [](double, CancelToken& t) {
        t.escalate(CancelStage::graceful);
    });
    ASSERT_TRUE(graceful.written) << (graceful.error ? graceful.error->what() : graceful.otherError);
    EXPECT_EQ(*graceful.written, destination);
    EXPECT_EQ(probeRender(destination).frames, 30);

    // A file found at the destination when the render is whole stays as it was, whoever wrote it: the render takes
    // the next free name.
    writeFile(destination, "the user's own");
    const auto beside = renderOnce(small(clip, destination));
    ASSERT_TRUE(beside.written) << (beside.error ? beside.error->what() : beside.otherError);
    EXPECT_EQ(readFile(destination), "the user's own");
    EXPECT_EQ(*beside.written, dir / "out (2).mp4");
    EXPECT_EQ(probeRender(*beside.written).frames, 30);
    EXPECT_TRUE(leftovers(dir.path()).empty());

    // Hard once the temporary file exists: cancelled, no temporary file, the destination as it was.
    writeFile(destination, "old");
    const auto hard = renderOnce(small(clip, destination), {}, [](double, CancelToken& t) {
        t.escalate(CancelStage::hard);
    });
    ASSERT_TRUE(hard.error);
    EXPECT_EQ(hard.error->kind(), ServiceError::Kind::cancelled);
    EXPECT_EQ(std::string(hard.error->what()), "Cancelled");
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// The disk fills up while the file is written (a cap on file sizes stands in for it, since the tests may run as
// root, for whom no folder is unwritable): neither the temporary file nor a changed destination stays.
TEST(ReframeRender, AFullDiskLeavesNothingBehind) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    const auto destination = dir / "full" / "out.mp4";
    writeFile(destination, "old");
    Input input = small(clip, destination);
    input.outputWidth = 320;
    input.outputHeight = 240;

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = before;
    capped.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const auto full = renderOnce(input);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(full.error) << full.otherError;
    EXPECT_EQ(full.error->kind(), ServiceError::Kind::writeFailed) << full.error->what();
    EXPECT_TRUE(std::string(full.error->what()).starts_with("Write failed: ")) << full.error->what();
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(leftovers(destination.parent_path()).empty());

    // A folder holding the name is kept as it is: the file takes the next free name beside it.
    const auto taken = dir / "taken.mp4";
    fs::create_directories(taken / "inside");
    const auto moved = renderOnce(small(clip, taken));
    ASSERT_TRUE(moved.written) << (moved.error ? moved.error->what() : moved.otherError);
    EXPECT_EQ(*moved.written, dir / "taken (2).mp4");
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// The folder the user chose, swapped for a link to a folder of someone else's right after the render opened it
// (someone who can write beside it): the render writes nothing there, its file named as one of theirs included, and
// fails saying the destination is no longer reachable; nothing is left in the chosen folder where it now lies.
TEST(ReframeRender, AFolderSwappedForALinkRightAfterTheStartReceivesNothing) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    const fs::path chosen = dir / "reframes";
    const fs::path theirs = dir / "theirs";
    const fs::path moved = dir / "reframes, moved aside";
    writeFile(theirs / "out.mp4", "their own out.mp4");
    const auto before = listing(theirs);
    const auto swapped = renderOnce(small(clip, chosen / "out.mp4"), {}, {}, {}, [&](const fs::path& folder) {
        fs::rename(folder, moved);
        fs::create_directory_symlink(theirs, folder);
    });
    EXPECT_EQ(listing(theirs), before);
    ASSERT_TRUE(swapped.error) << swapped.otherError;
    EXPECT_EQ(std::string(swapped.error->what()),
              "Write failed: the destination folder \u201C" + chosen.string() + "\u201D is no longer reachable");
    EXPECT_TRUE(fs::is_empty(moved));
}

// The project's own "reframes", judged when the screen opened and swapped for a link to a folder of someone else's
// before the render starts: the render opens it below the project's folder without following a link, so nothing
// lands in the link's target and the render fails naming the link. Yet to be made, it is made there; a folder the
// user picked is still followed through a link, as picked.
TEST(ReframeRender, TheProjectsOwnFolderIsOpenedWithoutFollowingALink) {
    const TheirFolder t;
    const TempDir& dir = t.dir;
    const fs::path& clip = t.clip;
    const fs::path& theirs = t.theirs;
    const auto& before = t.before;
    const Input own = intoOwnFolder(clip, dir.path());
    fs::create_directory_symlink(theirs, dir / "reframes");
    const auto linked = renderOnce(own);
    EXPECT_FALSE(linked.written);
    EXPECT_NE(linked.otherError.find("it is a link to " + theirs.string()), std::string::npos) << linked.otherError;
    EXPECT_EQ(listing(theirs), before);

    fs::remove(dir / "reframes");
    const auto made = renderOnce(own);
    ASSERT_TRUE(made.written) << (made.error ? made.error->what() : made.otherError);
    EXPECT_EQ(*made.written, dir / "reframes" / "out.mp4");
    EXPECT_FALSE(fs::is_symlink(dir / "reframes"));

    // The next render of a batch, the folder the first one filled moved aside and a link put in its place between the
    // two: the second is judged at its own start and lands nowhere.
    fs::rename(dir / "reframes", dir / "reframes, moved aside");
    fs::create_directory_symlink(theirs, dir / "reframes");
    const auto next = renderOnce(own);
    EXPECT_FALSE(next.written);
    EXPECT_EQ(listing(theirs), before);
    EXPECT_EQ(namesStartingWith(dir / "reframes, moved aside", ""), std::vector<std::string>{"out.mp4"});

    fs::create_directory_symlink(theirs, dir / "picked");
    const Input picked = small(clip, dir / "picked" / "out.mp4");
    const auto followed = renderOnce(picked);
    ASSERT_TRUE(followed.written) << (followed.error ? followed.error->what() : followed.otherError);
    EXPECT_EQ(*followed.written, dir / "picked" / "out (2).mp4");
    EXPECT_EQ(readFile(theirs / "out.mp4"), "their own out.mp4");
}

// The folder picked, or the project's folder held since it opened, no longer at its path when the render starts: moved
// aside and a link, another folder of the same name or nothing put in its place. The render writes nothing into the
// folder held nor into what the path names now, makes nothing there, and fails saying the destination is no longer
// reachable.
TEST(ReframeRender, AFolderNoLongerAtItsPathAtTheStartReceivesNothing) {
    const TheirFolder t;
    enum class Then { link, sameName, nothing };
    struct Case {
        const char* what;
        bool own;
        Then then;
    } cases[] = {
        {"picked, swapped for a link", false, Then::link},
        {"picked, another folder of its name", false, Then::sameName},
        {"picked, gone", false, Then::nothing},
        {"the project's, swapped for a link", true, Then::link},
        {"the project's, another folder of its name", true, Then::sameName},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path place = t.dir / ("place " + std::to_string(++n));
        const fs::path aside = t.dir / ("aside " + std::to_string(n));
        fs::create_directories(place);
        const Input input = c.own ? intoOwnFolder(t.clip, place) : small(t.clip, place / "out.mp4");
        fs::rename(place, aside);
        if (c.then == Then::link) fs::create_directory_symlink(t.theirs, place);
        if (c.then == Then::sameName) fs::create_directory(place);
        expectRefusedAsUnreachable(input, c.what);
        EXPECT_TRUE(fs::is_empty(aside)) << c.what;
        EXPECT_TRUE(t.untouched()) << c.what;
        if (c.then == Then::sameName) {
            EXPECT_TRUE(fs::is_empty(place)) << c.what;
        }
        if (c.then == Then::nothing) {
            EXPECT_FALSE(fs::exists(place)) << c.what;
        }
    }
}

// A link put in the place of the render's unfinished file, leading to a document of the user's, while the pictures
// are encoded: the encoder fills the file it was handed, never the document, and the render names neither the link
// nor removes it; it fails, saying so.
TEST(ReframeRender, ALinkAtTheUnfinishedFilesNameLeadsNothingAnywhere) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    const fs::path document = dir / "documents" / "thesis.txt";
    writeFile(document, "the user's thesis");
    const fs::path out = dir / "reframes";
    std::string unfinished;
    const auto planted = renderOnce(small(clip, out / "out.mp4"), {}, [&](double, CancelToken&) {
        if (!unfinished.empty()) return;
        const std::vector<std::string> names = leftovers(out);
        ASSERT_EQ(names.size(), 1u);
        unfinished = names[0];
        fs::remove(out / unfinished);
        fs::create_symlink(document, out / unfinished);
    });
    EXPECT_EQ(readFile(document), "the user's thesis");
    ASSERT_TRUE(planted.error) << planted.otherError;
    EXPECT_EQ(std::string(planted.error->what()),
              "Write failed: rename: something else took the place of its unfinished file \u201C" + unfinished +
                  "\u201D before it was named");
    EXPECT_FALSE(fs::exists(out / "out.mp4"));
    EXPECT_TRUE(fs::is_symlink(out / unfinished)) << "not the render's to remove";
}

// On an exFAT drive a render lands; a name the drive cannot hold is refused before a single picture is rendered,
// naming the character and the drive, where it once failed after the render with "No such file or directory".
TEST(DrivesOnFuse, ReframesOnAnExFatDriveLandOrAreRefusedBeforeTheRender) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    const auto landed = renderOnce(small(clip, *drive / "reframes" / "clip_reframe_9x16.mp4"));
    ASSERT_TRUE(landed.written) << (landed.error ? landed.error->what() : landed.otherError);
    EXPECT_EQ(probeRender(*landed.written).frames, 30);

    const fs::path refused = *drive / "reframes" / "Take 1? star*.mp4";
    const auto early = renderOnce(small(clip, refused));
    ASSERT_TRUE(early.error) << early.otherError;
    EXPECT_EQ(early.error->kind(), ServiceError::Kind::writerSetup);
    EXPECT_EQ(std::string(early.error->what()),
              "Writer setup: Failed to write " + refused.string() + ": the drive at " + drive->path().string() +
                  " does not accept the character \u201C?\u201D in file names");
    EXPECT_TRUE(early.progress.empty());
    EXPECT_EQ(namesStartingWith(*drive / "reframes", ""), std::vector<std::string>{"clip_reframe_9x16.mp4"});
}

// A drive pulled out while a render is encoded onto it: the render fails saying the destination is no longer reachable,
// as an export's row does, not in the system's words.
TEST(DrivesOnFuse, ARenderWhoseDriveIsPulledOutSaysTheFolderIsNoLongerReachable) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 4.0);
    bool pulled = false;
    const auto gone = renderOnce(small(clip, *drive / "reframes" / "out.mp4"), {}, [&](double, CancelToken&) {
        if (!pulled) pulled = drive->pullOut();
    });
    ASSERT_TRUE(pulled);
    ASSERT_TRUE(gone.error) << gone.otherError;
    EXPECT_EQ(gone.error->kind(), ServiceError::Kind::writeFailed);
    EXPECT_TRUE(std::string(gone.error->what())
                    .starts_with("Write failed: the destination folder \u201C" + (*drive / "reframes").string() +
                                 "\u201D is no longer reachable"))
        << gone.error->what();
}

// The drive of the folder picked, or of the project's folder, lazily unmounted (its mount point left as an empty folder
// of the system disk) or pulled out after the pick and before the render starts: the render fails in one plain sentence
// saying the destination is no longer reachable, and writes or makes nothing, neither in the bare mount point nor on
// the drive.
TEST(DrivesOnFuse, ARenderWhoseDriveWentBeforeTheStartWritesNothingAnywhere) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 1.0);
    struct Case {
        const char* what;
        bool own;
        bool pulled;
    } cases[] = {
        {"picked, unmounted", false, false},
        {"picked, pulled out", false, true},
        {"the project's, unmounted", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path disk = dir / ("disk " + std::to_string(++n));
        fs::create_directories(disk);
        DORVIK_FUSE_VIEW_OR_SKIP(view, disk);
        const Input input = c.own ? intoOwnFolder(clip, view->path()) : small(clip, *view / "out" / "out.mp4");
        ASSERT_TRUE(c.pulled ? view->pullOut() : view->unmountLazily()) << c.what;
        expectRefusedAsUnreachable(input, c.what);
        EXPECT_TRUE(fs::is_empty(view->path())) << c.what;
        EXPECT_EQ(namesStartingWith(disk, ""), c.own ? std::vector<std::string>{} : std::vector<std::string>{"out"})
            << c.what;
        if (!c.own) {
            EXPECT_TRUE(fs::is_empty(disk / "out")) << c.what;
        }
    }
}
