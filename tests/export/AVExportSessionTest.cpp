/*
 * Runs real exports and opens or decodes the files they write. `run` drives one export to its end
 * and gathers its error, cancellation and progress reports into an Outcome that the tests inspect;
 * the tests of simultaneous exports await exportMedia themselves. Together they check that a
 * failed or stopped export keeps the old file and leaves no temporary one, that a grade reaches
 * the frames only where it can apply, and that a trimmed range holds exactly the pictures asked
 * for. Sources are generated into a temporary folder for each test.
 */
#include "export/AVExportSession.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/QImageGrading.h"
#include "platform/WorkerPool.h"
#include "platform/media/FrameGrabber.h"

#include "platform/base/TaskCancelled.h"
#include "platform/base/TemporaryName.h"
#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/CardFixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using AVExportSession::SessionError;

namespace {

// How one export ended: no error and not cancelled means it succeeded.
struct Outcome {
    std::optional<SessionError> error;
    bool cancelled = false;
    std::vector<double> progress;
    // Stays true when no report arrives at all, so it says something only together with a check
    // that `progress` isn't empty.
    bool allOnMainThread = true;
};

Outcome run(AVExportSession::Request request, StopFlagPtr stop = {}, bool stopAtFirstReport = false) {
    Outcome outcome;
    // The coroutine uses the captures held in this lambda object. The object is a temporary of the
    // whole statement and so lasts until await returns; a coroutine that ran on past that point
    // would read freed captures.
    test::await([&]() -> QCoro::Task<> {
        auto progress = [&](double p) {
            outcome.progress.push_back(p);
            // `&=` makes a single report from another thread stick, whatever thread later ones
            // come from.
            outcome.allOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            // Asking from inside a report makes the stop arrive while the export is already under
            // way, not before it begins.
            if (stopAtFirstReport && stop) stop->requestStop();
        };
        try {
            co_await AVExportSession::exportMedia(request, progress, stop);
        } catch (const SessionError& e) {
            outcome.error = e;
        } catch (const TaskCancelled&) {
            outcome.cancelled = true;
        }
    }());
    return outcome;
}

// Relies on temporary names starting with ".tmp.", which the test of concurrent exports checks
// against temporaryName().
std::vector<std::string> leftovers(const fs::path& folder) { return namesStartingWith(folder, ".tmp."); }

ColorAdjustment warmGrade() {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.temperature = 0.3;
    return grade;
}

}  // namespace

TEST(AVExportSessionTest, ExportsIntoNewFoldersReplacingTheDestination) {
    TempDir dir;
    const auto clip = makeClip(dir);
    const auto destination = dir / "a" / "b" / "c" / "out.mp4";
    writeFile(destination, "old");
    const auto outcome = run({clip, destination, ExportPreset::passthrough, std::pair(0.5, 1.5), {}, {}});
    // GoogleTest evaluates the streamed part only when the assertion fails, so the empty optional
    // isn't dereferenced on success. The same pattern is used throughout.
    ASSERT_FALSE(outcome.error) << outcome.error->what();
    EXPECT_NEAR(MediaAsset::open(destination).duration().seconds(), 1.0, 0.04);
    ASSERT_GE(outcome.progress.size(), 2u);
    // Compared exactly: the last report has to be 1.0 itself, not a value close to it.
    EXPECT_EQ(outcome.progress.back(), 1.0);
    EXPECT_TRUE(outcome.allOnMainThread);
    EXPECT_TRUE(leftovers(destination.parent_path()).empty());
}

TEST(AVExportSessionTest, InvalidRangesAndUnopenableSources) {
    TempDir dir;
    const auto clip = makeClip(dir);
    struct Case {
        double in, out;
        std::string text;
    };
    // The out point must lie strictly after the in point, so an empty range is refused too. NaN
    // needs its own case because every ordered comparison with it is false: a test for out <= in
    // alone would let it through.
    for (const Case& c : {Case{2, 2, "Time range invalid: in=2.0, out=2.0"},
                          Case{3, 1.5, "Time range invalid: in=3.0, out=1.5"},
                          Case{NAN, 1, "Time range invalid: in=nan, out=1.0"}}) {
        const auto folder = dir / "ranges";
        const auto outcome = run({clip, folder / "x.mp4", ExportPreset::highestQuality, std::pair(c.in, c.out), {}, {}});
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), SessionError::Kind::timeRangeInvalid);
        EXPECT_EQ(std::string(outcome.error->what()), c.text);
        // A refused range still leaves the destination's folder in place, but with nothing in it,
        // neither an output nor a temporary file.
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
    const auto outcome = run({makeTextMov(dir), dir / "y.mp4", ExportPreset::highestQuality, {}, {}, {}});
    ASSERT_TRUE(outcome.error);
    // The message gives the file's name without its folder.
    EXPECT_EQ(std::string(outcome.error->what()), "The export session could not be created for notes.mov");
}

TEST(AVExportSessionTest, FailureAndCancellationKeepTheOldFile) {
    TempDir dir;
    const auto clip = makeClip(dir);
    const auto destination = dir / "out.mp4";
    writeFile(destination, "old");

    // The in point lies before the out point, so this passes the range check and fails in the
    // export itself, under another kind of error.
    const auto failed = run({clip, destination, ExportPreset::passthrough, std::pair(10.0, 12.0), {}, {}});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->kind(), SessionError::Kind::exportFailed);
    // Only the prefix is fixed; the reason after it is left open.
    EXPECT_TRUE(std::string(failed.error->what()).starts_with("Export failed: ")) << failed.error->what();

    const auto cancelled =
        run({clip, destination, ExportPreset::highestQuality, {}, {}, {}}, StopFlag::make(), true);
    // Cancellation arrives as TaskCancelled rather than as a SessionError, so the two outcomes
    // don't mix.
    EXPECT_FALSE(cancelled.error);
    EXPECT_TRUE(cancelled.cancelled);

    // Checked after both attempts, so neither the failed export nor the cancelled one may have
    // touched the destination.
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(AVExportSessionTest, GradeIsAskedForOnlyWhenItCanApply) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 0.5);
    int asked = 0, filtered = 0;
    // Two counts tell two things apart: `asked` whether a filter was requested, `filtered` whether
    // frames then went through it.
    const AVExportSession::GradeFilterMaker maker = [&](const ColorAdjustment&) -> FrameFilter {
        ++asked;
        return [&](VideoFrame&) { ++filtered; };
    };
    ColorAdjustment disabled = warmGrade();
    disabled.enabled = false;
    struct Case {
        ExportPreset preset;
        std::optional<ColorAdjustment> grade;
        int asks;
    };
    // Passthrough copies the stored stream without decoding it, so there are no pixels to grade,
    // even with an active grade.
    for (const Case& c : {Case{ExportPreset::passthrough, warmGrade(), 0},
                          Case{ExportPreset::highestQuality, disabled, 0},
                          Case{ExportPreset::highestQuality, std::nullopt, 0},
                          Case{ExportPreset::hd1920x1080, warmGrade(), 1}}) {
        asked = filtered = 0;
        const auto outcome = run({clip, dir / "g.mp4", c.preset, {}, c.grade, maker});
        ASSERT_FALSE(outcome.error) << outcome.error->what();
        EXPECT_EQ(asked, c.asks) << exportPresetName(c.preset);
        // The number of frames is left open; what matters is that frames are filtered exactly when
        // a filter was asked for.
        EXPECT_EQ(filtered > 0, c.asks > 0) << exportPresetName(c.preset);
    }
    // A grade the colour service cannot build exports ungraded.
    const auto outcome = run({clip, dir / "h.mp4", ExportPreset::highestQuality, {}, warmGrade(),
                              [](const ColorAdjustment&) { return FrameFilter{}; }});
    EXPECT_FALSE(outcome.error);
}

namespace {

// Four flat 32×32 patches of muted colours (a camera-log transform stretches them without clipping), stored
// losslessly.
fs::path makePatchClip(const TempDir& dir) {
    const auto out = dir / "patches.mp4";
    // The patches meet at x = 32 and y = 32, even positions, so with 4:2:0 chroma no 2×2 block
    // straddles two colours in the source. 10 pictures a second for 0.5 s make 5 pictures.
    generateMedia(out, {"-f", "lavfi", "-i", "color=c=0x707880:size=64x64:rate=10:duration=0.5", "-vf",
                        "drawbox=x=32:y=0:w=32:h=32:color=0x887060:t=fill,"
                        "drawbox=x=0:y=32:w=32:h=32:color=0x606060:t=fill,"
                        "drawbox=x=32:y=32:w=32:h=32:color=0x708868:t=fill",
                        "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    return out;
}

// The largest difference of any channel of any pixel in `area` (the whole picture when empty).
int largestDifference(const QImage& a, const QImage& b, QRect area = {}) {
    // Both pictures must cover the area, since pixels are read from each at the same place. Alpha
    // isn't compared.
    if (area.isEmpty()) area = a.rect();
    int largest = 0;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence `<=`.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

}  // namespace

TEST(AVExportSessionTest, BakedGradeIsTheColourEnginesApply) {
    TempDir dir;
    // A LUT that swaps red and blue, mixed in at half strength after a camera-log transform.
    std::string cube = "LUT_3D_SIZE 17\n";
    // Red runs fastest, as a .cube file requires, and each entry is written blue first, which
    // makes the swap. to_string keeps six decimals, and multiples of 1/16 need at most four, so no
    // entry is rounded.
    for (int b = 0; b < 17; ++b)
        for (int g = 0; g < 17; ++g)
            for (int r = 0; r < 17; ++r)
                cube += std::to_string(b / 16.0) + ' ' + std::to_string(g / 16.0) + ' ' + std::to_string(r / 16.0) + '\n';
    writeFile(dir / "swap.cube", cube);
    WorkerPool pool{2};
    ColorRenderService colors{pool, [&](const std::string& id) -> std::optional<fs::path> {
                                  if (id != "swap") return std::nullopt;
                                  return dir / "swap.cube";
                              }};
    ColorAdjustment grade;
    grade.enabled = true;
    grade.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    grade.lutId = "swap";
    grade.lutIntensity = 0.5;
    grade.exposure = 0.2;
    grade.saturation = 0.2;
    grade.temperature = 0.1;

    // The engine's filter, recording the picture it is given and the one it hands to the encoder at 0.2 s.
    const MediaTime at = MediaTime::fromSeconds(0.2, 600);
    QImage decoded, handed;
    const AVExportSession::GradeFilterMaker engine = AVExportSession::engineGrade(colors);
    // Wraps the engine's own maker, so the export runs the real filter and the test only looks on
    // before and after it.
    const AVExportSession::GradeFilterMaker recording = [&](const ColorAdjustment& adjustment) -> FrameFilter {
        FrameFilter filter = engine(adjustment);
        // The filter is captured by value because this maker returns before the frames arrive. The
        // two pictures are captured by reference and have to outlive the export, which they do
        // because `run` returns only when it has ended.
        return [filter, &decoded, &handed, at](VideoFrame& frame) {
            // The QImage below reads 4 bytes a pixel, so other formats are passed over; with no
            // rgba8 frame `handed` would stay empty and the size check would fail.
            const bool recorded =
                frame.format == VideoFrame::Format::rgba8 && std::abs(frame.time.seconds() - at.seconds()) < 0.01;
            // The QImage only wraps the frame's memory. Converting it makes a copy, without which
            // `decoded` would change when the filter grades the frame in place.
            const auto picture = [&] {
                return QImage(frame.data, frame.width, frame.height, frame.bytesPerLine, QImage::Format_RGBA8888)
                    .convertToFormat(QImage::Format_RGB32);
            };
            if (recorded) decoded = picture();
            filter(frame);
            if (recorded) handed = picture();
        };
    };
    const auto clip = makePatchClip(dir);
    const auto outcome = run({clip, dir / "graded.mp4", ExportPreset::highestQuality, {}, grade, recording});
    ASSERT_FALSE(outcome.error) << outcome.error->what();
    ASSERT_EQ(handed.size(), QSize(64, 64));

    // Every frame written is the engine's apply of the decoded frame.
    const QImage expected = gradedImage(decoded, grade, colors);
    // Guards the comparison that follows, which a filter doing nothing would pass if the grade
    // hardly changed the picture.
    ASSERT_GT(largestDifference(expected, decoded), 20);  // the grade shows
    EXPECT_LE(largestDifference(handed, expected), 1);

    // Decoded from the file, every pixel of each patch's 16×16 interior is within one code value of those frames.
    // The 8 pixels along the edges are left out: halving the chroma and the encoder's block transforms smear
    // colour across a boundary between patches.
    const QImage exported = FrameGrabber(dir / "graded.mp4").imageAt(at);
    ASSERT_EQ(exported.size(), QSize(64, 64));
    // For px = 1 and py = 0 the rectangle covers x 40 to 55 and y 8 to 23, the middle of the patch
    // at x 32 to 63, y 0 to 31.
    for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 2; ++px)
            EXPECT_LE(largestDifference(exported, expected, QRect(px * 32 + 8, py * 32 + 8, 16, 16)), 1)
                << "patch " << px << ',' << py;
}

TEST(AVExportSessionTest, ConcurrentExportsIntoOneFolder) {
    TempDir dir;
    const auto clip = makeClip(dir);
    std::optional<SessionError> first, second;
    test::await([&]() -> QCoro::Task<> {
        // A QCoro task starts running when it is created, so both exports are under way, sharing a
        // folder neither finds ready, before the first is awaited.
        auto a = AVExportSession::exportMedia({clip, dir / "out" / "a.mp4", ExportPreset::passthrough, {}, {}, {}}, {});
        auto b = AVExportSession::exportMedia({clip, dir / "out" / "b.mp4", ExportPreset::passthrough, {}, {}, {}}, {});
        co_await a;
        co_await b;
    }());
    EXPECT_TRUE(fs::exists(dir / "out" / "a.mp4"));
    EXPECT_TRUE(fs::exists(dir / "out" / "b.mp4"));
    EXPECT_TRUE(leftovers(dir / "out").empty());
    const auto name = AVExportSession::temporaryName();
    const temporary_name::Writer& self = temporary_name::thisWriter();
    // The name identifies its writer by process, machine and boot. What follows this prefix is
    // checked only by length.
    const std::string prefix = ".tmp." + std::to_string(self.pid) + "-" + self.machine + "-" + self.boot + ".";
    EXPECT_TRUE(name.starts_with(prefix)) << name;
    EXPECT_EQ(name.size(), prefix.size() + 36 + 4);
}

namespace {

// Seconds as a row carries a time it was given to the 1/10 000 000 s: picture 37 at 24000/1001 is 1.5432083.
double toTenthMicroseconds(double seconds) { return std::round(seconds * 1e7) / 1e7; }

std::vector<int> numbersFrom(int first, int count) {
    std::vector<int> numbers;
    for (int n = first; n < first + count; ++n) numbers.push_back(n);
    return numbers;
}

}  // namespace

// A range whose ends are the source's own picture times (from a selects file, words, a package) holds exactly those
// pictures, passed through or re-encoded: taken to the player's 1/600 s steps first, an in point fell before its
// picture and the out point before the last one's end, at 23.976 and 29.97 pictures a second, in QuickTime and
// transport streams alike. Every length from 1 to 25 at each rate, in both modes, from one of the two containers in
// turn, its in point spread over the clip: from its first picture to a range that ends with the last one's end.
TEST(AVExportSessionTest, ARangeOfTheSourcesOwnPictureTimesHoldsExactlyThosePictures) {
    TempDir dir;
    struct Trim {
        int first, count;
        AVExportSession::Request request;
    };
    std::vector<Trim> trims;
    for (const QString rate : {"24000/1001", "30000/1001"}) {
        // Both rates share the denominator 1001, so only the numerator is read: 1001 / 24000 is
        // about 0.0417083 s.
        const double length = 1001.0 / rate.section('/', 0, 0).toDouble();  // one picture
        for (const std::string container : {"C0001.MOV", "00001.MTS"}) {
            const std::string name = rate.left(5).toStdString() + "-" + container;
            const fs::path source = makeNumberedStream(dir, name, {.gop = 8, .seconds = 1.3, .rate = rate, .channels = 0});
            const std::vector<double> starts = pictureTimes(source);
            const int pictures = static_cast<int>(starts.size());
            // 1.3 s gives about 31 pictures at the slower rate and 39 at the faster. At least 30
            // leaves room to place a range of 25 and keeps the divisor below at 6 or more.
            ASSERT_GE(pictures, 30) << name;
            // The end of the last picture has no following start to read, so it is worked out from
            // the picture's length.
            const auto at = [&](int picture) {
                return picture < pictures ? starts[static_cast<std::size_t>(picture)] : starts.back() + length;
            };
            // The MOV takes the odd lengths 1 to 25 and the MTS the even ones 2 to 24. With two
            // rates and two modes that makes 100 exports.
            for (int n = container.ends_with(".MOV") ? 1 : 2; n <= 25; n += 2) {
                // The first picture is at most pictures - n, so the range always fits. With 31
                // pictures and n = 5 it is 35 % 27 = 8, giving pictures 8 to 12; lengths 24 and 25
                // end with the clip.
                const int first = n == 1 ? 0 : n >= 24 ? pictures - n : (n * 7) % (pictures - n + 1);
                const double in = toTenthMicroseconds(at(first));
                // In point and length are rounded separately, so the out point may miss the
                // rounded end by a last digit. At 24000/1001 from 0, pictures 8 to 12 give
                // 0.3336667 + 0.2085417 = 0.5422084, while the end itself rounds to 0.5422083. The
                // export must still leave picture 13 out.
                const double out = in + toTenthMicroseconds(at(first + n) - at(first));
                for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
                    const fs::path file = dir / "out" /
                                          (name + "-" + std::to_string(first) + "-" + std::to_string(n) + "-" +
                                           std::string(exportPresetName(preset)) + ".mp4");
                    trims.push_back({first, n, {source, file, preset, std::make_pair(in, out), {}, {}}});
                }
            }
        }
    }
    // All at once, then every file decoded.
    std::vector<std::optional<std::string>> failures(trims.size());
    test::await([&]() -> QCoro::Task<> {
        std::vector<QCoro::Task<AVExportSession::Exported>> running;
        // `trims` is complete by now and no longer grows, so the requests stay where they are
        // while the exports run.
        for (const Trim& trim : trims) running.push_back(AVExportSession::exportMedia(trim.request, {}));
        for (std::size_t i = 0; i < running.size(); ++i) {
            try {
                co_await std::move(running[i]);
            } catch (const std::exception& e) {
                // Each failure is kept by index, so one bad export neither ends the loop nor hides
                // the results of the others.
                failures[i] = e.what();
            }
        }
    }());
    std::vector<fs::path> files;
    for (const Trim& trim : trims) files.push_back(trim.request.destination);
    // Files are listed in the order of `trims`, so index i means the same export in `trims`,
    // `failures` and `shown`.
    const std::vector<std::vector<int>> shown = pictureNumbers(files);
    for (std::size_t i = 0; i < trims.size(); ++i) {
        SCOPED_TRACE(trims[i].request.destination.filename().string());
        EXPECT_FALSE(failures[i]) << *failures[i];
        EXPECT_EQ(shown[i], numbersFrom(trims[i].first, trims[i].count));
    }
}

