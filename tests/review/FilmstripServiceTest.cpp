/*
 * Runs the filmstrip service on small generated media files and checks the frames, their names and
 * times, and the colour copies made from them. Generating writes fifteen JPEG frames into a folder
 * named after the clip id; colouring then takes such frame paths and writes or removes a graded
 * copy beside each. Both are asynchronous, so the helpers wait for the result and let its
 * exception through to the test. The frames on disk are the state that carries over from one call
 * to the next: a later run with the same id and cache finds them there and fills in only what is
 * absent or does not decode.
 */
#include "review/FilmstripService.h"

#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaError.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

const std::string kClipId = "5f0c2a9e-31b4-4c8e-9d2a-7e1b6c3f4a80";

QImage load(const fs::path& file) {
    return QImage(QString::fromStdString(file.string()));
}

ColorAdjustment exposureUp() {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.exposure = 1;
    return grade;
}

// Gives each test its own folder, pool and render service. The members are built in the order they
// are declared, so `pool` has to stay above `colors`, which is constructed from it.
class FilmstripServiceTest : public ::testing::Test {
protected:
    // Uses the same id and cache folder for each call, so a second call within a test meets the
    // frames of the first, whatever source it names.
    std::vector<fs::path> generate(const fs::path& source, StopFlagPtr stop = {}) {
        return await(FilmstripService::generateFrames(source, kClipId, dir / "cache", std::move(stop)));
    }
    std::vector<fs::path> generateFromClip() { return generate(makeClip(dir)); }
    void colorize(std::vector<fs::path> frames, std::optional<ColorAdjustment> grade, StopFlagPtr stop = {}) {
        await(FilmstripService::colorizeFrames(std::move(frames), std::move(grade), colors, std::move(stop)));
    }

    TempDir dir;
    WorkerPool pool{2};
    // The LUT lookup finds no file for any id, so a grade that names a LUT runs without one.
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
};

}  // namespace

TEST(FilmstripLayoutTest, NamesFollowTheClipIdInUpperCase) {
    const fs::path folder = FilmstripService::folder("/cache", kClipId);
    EXPECT_EQ(folder, fs::path("/cache/5F0C2A9E-31B4-4C8E-9D2A-7E1B6C3F4A80/filmstrip"));
    EXPECT_EQ(FilmstripService::folder("/cache", "5F0C2A9E-31B4-4C8E-9D2A-7E1B6C3F4A80"), folder);
    // An id that is not in UUID form is refused with an exception instead of being turned into a
    // folder name.
    EXPECT_THROW(FilmstripService::folder("/cache", "clip-1"), std::invalid_argument);

    const auto files = FilmstripService::frameFiles(folder);
    ASSERT_EQ(files.size(), 15u);
    EXPECT_EQ(files.front(), folder / "frame-00.jpg");
    EXPECT_EQ(files[7], folder / "frame-07.jpg");
    EXPECT_EQ(files.back(), folder / "frame-14.jpg");
    EXPECT_EQ(FilmstripService::colorCopy(files[3]), folder / "frame-03.color.jpg");
}

TEST(FilmstripLayoutTest, FramesSitAtTheCentresOfFifteenSlotsBetweenOneAndNinetyNinePercent) {
    const auto times = FilmstripService::frameTimes(60);
    ASSERT_EQ(times.size(), 15u);
    for (const auto& t : times) EXPECT_EQ(t.timescale, 600);
    // For 60 s the usable span runs from 0.6 to 59.4 s, which is 58.8 s or fifteen slots of 3.92
    // s. The first centre is 0.6 + 1.96 = 2.56 and the last is 59.4 - 1.96 = 57.44.
    EXPECT_EQ(times.front(), MediaTime::fromSeconds(2.56));
    EXPECT_EQ(times[1], MediaTime::fromSeconds(6.48));
    EXPECT_EQ(times.back(), MediaTime::fromSeconds(57.44));
    // The tolerance is one tick of the 600 timescale, as each time may be rounded to a tick.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i].seconds() - times[i - 1].seconds(), 3.92, 1.0 / 600);
}

TEST_F(FilmstripServiceTest, WritesFifteenUprightFramesFittedInsideTheBox) {
    const auto files = generateFromClip();
    EXPECT_EQ(files, FilmstripService::frameFiles(FilmstripService::folder(dir / "cache", kClipId)));
    for (const auto& file : files) EXPECT_EQ(load(file).size(), QSize(240, 180)) << file;
    // No entry starting with .tmp may be left beside the finished frames.
    EXPECT_TRUE(namesStartingWith(files.front().parent_path(), ".tmp").empty());

    const auto rotated = await(FilmstripService::generateFrames(makeRotatedClip(dir), kClipId, dir / "turned"));
    const QImage upright = load(rotated[7]);
    // The upright picture is portrait, so the height of 180 is the limit and the width follows
    // from 3:4, giving 135.
    EXPECT_EQ(upright.size(), QSize(135, 180));
}

TEST_F(FilmstripServiceTest, CompleteFilmstripIsReturnedWithoutOpeningTheSource) {
    const auto files = generateFromClip();
    // No file of this name exists, so the call could not succeed if it opened the source. The
    // result is found by clip id and cache folder alone.
    EXPECT_EQ(generate(dir / "gone.mp4"), files);
}

TEST_F(FilmstripServiceTest, OnlyTheMissingFrameIsWritten) {
    const fs::path source = makeClip(dir);
    const auto files = generate(source);
    // The time shows a rewrite that produced the same bytes, and the bytes show one that the clock
    // was too coarse to tell.
    const auto before = fs::last_write_time(files[0]);
    const std::string bytes = readFile(files[0]);
    fs::remove(files[7]);

    generate(source);
    EXPECT_FALSE(load(files[7]).isNull());
    EXPECT_EQ(fs::last_write_time(files[0]), before);
    EXPECT_EQ(readFile(files[0]), bytes);
}

TEST_F(FilmstripServiceTest, FramesThatDoNotDecodeAreWrittenAgain) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The last case starts as a JPEG does but holds no picture, so looking at the first bytes
    // would not be enough to reject it.
    const Case cases[] = {{"empty", ""}, {"not an image", "this is not a JPEG"}, {"JPEG marker only", "\xFF\xD8\xFF"}};
    const fs::path source = makeClip(dir);
    const auto files = generate(source);
    for (const auto& c : cases) {
        writeFile(files[3], c.bytes);
        // The returned paths are the same whether or not the frame was repaired; only loading it,
        // as the next check does, proves that it was written again.
        EXPECT_EQ(generate(source), files) << c.what;
        EXPECT_EQ(load(files[3]).size(), QSize(240, 180)) << c.what;
    }
}

TEST_F(FilmstripServiceTest, SourcesWithoutPicturesOrDuration) {
    // A source with sound but no picture is not an error: all fifteen paths come back although
    // none of the files exists, so a caller must not take a returned path for a written frame.
    const auto silent = generate(makeAudioOnly(dir));
    ASSERT_EQ(silent.size(), 15u);
    for (const auto& file : silent) EXPECT_FALSE(fs::exists(file)) << file;

    EXPECT_THROW(generate(makeTextMov(dir)), MediaError);
    EXPECT_TRUE(fs::is_directory(FilmstripService::folder(dir / "cache", kClipId)));
}

TEST_F(FilmstripServiceTest, AFrameThatCannotBeWrittenIsNamedInTheError) {
    const fs::path blocked = FilmstripService::frameFiles(FilmstripService::folder(dir / "cache", kClipId))[0];
    // A folder with something in it stands where frame 0 belongs, so no file can take that path.
    fs::create_directories(blocked / "inside");
    try {
        generateFromClip();
        FAIL() << "no error";
    } catch (const FilmstripError& e) {
        EXPECT_EQ(e.kind(), FilmstripErrorKind::imageWriteFailed);
        EXPECT_EQ(e.frame(), blocked);
    }
}

// A cache, clip or filmstrip folder that is a link to the user's files takes no frame: the generation fails before
// the media is read, and the folder the link leads to is left as it was.
TEST_F(FilmstripServiceTest, NoFrameIsWrittenThroughALink) {
    const fs::path source = makeClip(dir);
    const fs::path strip = FilmstripService::folder({}, kClipId);
    // The empty path stands for the cache folder itself, the next for the clip's folder and the
    // last for the filmstrip folder inside it.
    for (const fs::path& linked : {fs::path(), strip.parent_path(), strip}) {
        SCOPED_TRACE(linked.string());
        TempDir place;
        const fs::path cache = place / ".qvdorvik-cache";
        const fs::path user = place / "user files";
        writeFile(user / "frame-00.jpg", "the user's");
        // Appending an empty path would add a trailing separator, and its parent would then be the
        // cache itself, created as a real folder where the link should go.
        const fs::path link = linked.empty() ? cache : cache / linked;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(user, link);
        EXPECT_THROW(await(FilmstripService::generateFrames(source, kClipId, cache)), fs::filesystem_error);
        // Comparing names and contents catches both an added file and an overwritten frame-00.jpg.
        EXPECT_EQ(listing(user), (std::map<std::string, std::string>{{"frame-00.jpg", "the user's"}}));
    }
}

TEST_F(FilmstripServiceTest, CancelledGenerationThrowsAndWritesNothing) {
    const auto stop = StopFlag::make();
    stop->requestStop();
    // Cancelling a generation ends in an exception, unlike cancelling the colouring, which returns
    // normally.
    EXPECT_THROW(generate(makeClip(dir), stop), TaskCancelled);
    for (const auto& file : FilmstripService::frameFiles(FilmstripService::folder(dir / "cache", kClipId)))
        EXPECT_FALSE(fs::exists(file));
}

TEST_F(FilmstripServiceTest, ColourCopiesFollowTheGrade) {
    const auto files = generateFromClip();
    const std::vector<fs::path> some(files.begin(), files.begin() + 3);

    colorize(some, exposureUp());
    for (const auto& frame : some) {
        const QImage copy = load(FilmstripService::colorCopy(frame));
        ASSERT_EQ(copy.size(), QSize(240, 180)) << frame;
        const QImage plain = load(frame);
        EXPECT_GT(qGray(copy.pixel(120, 90)), qGray(plain.pixel(120, 90))) << frame;
    }
    // Only the first three frames were passed in, so the fourth must have no copy.
    EXPECT_FALSE(fs::exists(FilmstripService::colorCopy(files[3])));

    ColorAdjustment disabled = exposureUp();
    disabled.enabled = false;
    ColorAdjustment zero;
    zero.enabled = true;
    // Three grades that change nothing: none at all, one with exposure 1 that is switched off, and
    // one switched on with its values untouched.
    const std::optional<ColorAdjustment> clearing[] = {std::nullopt, disabled, zero};
    for (const auto& grade : clearing) {
        // The copies are made anew in each round, so that the clearing grade has something to
        // remove.
        colorize(some, exposureUp());
        colorize(some, grade);
        for (const auto& frame : some) EXPECT_FALSE(fs::exists(FilmstripService::colorCopy(frame))) << frame;
    }
}

TEST_F(FilmstripServiceTest, ALutAtZeroIntensityStillMakesCopies) {
    const auto files = generateFromClip();
    ColorAdjustment grade;
    grade.enabled = true;
    grade.lutId = "look";
    // Unlike the switched-on grade without values above, naming a LUT counts as a grade even at
    // intensity 0, so the copy is written and not cleared.
    grade.lutIntensity = 0;
    colorize({files[0]}, grade);
    EXPECT_FALSE(load(FilmstripService::colorCopy(files[0])).isNull());
}

TEST_F(FilmstripServiceTest, ColouringSkipsMissingFramesAndStopsWhenCancelled) {
    colorize({}, exposureUp());
    const fs::path absent = dir / "strip" / "frame-00.jpg";
    colorize({absent}, exposureUp());
    EXPECT_FALSE(fs::exists(FilmstripService::colorCopy(absent)));

    const auto files = generateFromClip();
    // These bytes are no picture, so finding them unchanged later proves the copy was neither
    // replaced nor removed.
    writeFile(FilmstripService::colorCopy(files[1]), "older");
    const auto stop = StopFlag::make();
    stop->requestStop();
    colorize(files, exposureUp(), stop);
    EXPECT_FALSE(fs::exists(FilmstripService::colorCopy(files[0])));
    EXPECT_EQ(readFile(FilmstripService::colorCopy(files[1])), "older");

    // Stopped while the first frame is graded (the grade looks its LUT up once per frame): that frame gets its
    // copy, the rest keep what they had.
    const auto midway = StopFlag::make();
    // The lookup sets the same flag that is passed to colorizeFrames below, so the stop arrives
    // during the first frame and is seen before the second.
    ColorRenderService stopping{pool, [midway](const std::string&) {
                                    midway->requestStop();
                                    return std::optional<fs::path>();
                                }};
    ColorAdjustment grade = exposureUp();
    // Without a LUT id the lookup would not run and nothing would request the stop.
    grade.lutId = "look";
    await(FilmstripService::colorizeFrames(files, grade, stopping, midway));
    EXPECT_FALSE(load(FilmstripService::colorCopy(files[0])).isNull());
    EXPECT_EQ(readFile(FilmstripService::colorCopy(files[1])), "older");
    EXPECT_FALSE(fs::exists(FilmstripService::colorCopy(files[2])));
}
