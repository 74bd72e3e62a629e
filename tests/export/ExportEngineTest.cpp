/*
 * Runs export batches through ExportEngine on small generated clips and compares what lands on
 * disk with what the engine reports. A Fixture makes the source clip and builds the row jobs, a
 * Recorder supplies services that note what they are given, and runEngine opens the destination,
 * waits for the run and gathers its progress reports. Many tests act from inside a progress
 * callback, so that a cancel, a pulled drive or a removed folder comes at a known point. Outputs
 * are read back with ffprobe, by decoding them to gray pictures and by listing folders, hidden
 * names included. Two rules return throughout: a file already at a destination is kept, and no
 * temporary file stays on a folder that can still be reached.
 */
#include "export/ExportEngine.h"

#include "color/engine/ColorRenderService.h"
#include "export/CameraSidecarCopy.h"
#include "export/ManifestWriter.h"
#include "platform/WorkerPool.h"

#include "platform/base/NumberFormat.h"
#include "platform/base/StandardPath.h"
#include "platform/base/TemporaryName.h"
#include "platform/base/Uuid.h"
#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/CardFixtures.h"
#include "support/DriveKinds.h"
#include "support/FuseDrive.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Phase = ExportProgress::Phase;

namespace {

// 2 s at 25 fps, 64×36, H.264 with B-frames and a keyframe every second, an AAC tone, a quarter-turn display
// matrix and a creation time: everything an export has to carry over.
fs::path makeSource(const fs::path& folder, const std::string& name) {
    // Made in two passes: the first encodes, the second copies the streams unchanged and adds the
    // rotation and the creation time. The clip has 2 × 25 = 50 pictures, with keyframes at 0 and 1
    // second, so a trim from 0.4 starts between keyframes.
    const auto plain = folder / (".plain-" + name);
    generateMedia(plain, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=2", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset", "veryfast",
                          "-bf", "3", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const auto out = folder / name;
    generateMedia(out, {"-i", QString::fromStdString(plain.string()), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                        "-metadata", "creation_time=2024-05-06T07:08:09.000000Z"});
    // The intermediate file goes, so that the media folder holds just the finished clip.
    fs::remove(plain);
    return out;
}

// Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty text,
// which differs from any real clip's bytes.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counting frames makes ffprobe decode the streams, which is what fills nb_read_frames. A failing
// ffprobe is recorded as a test failure, and the function still returns, with an empty object.
QJsonObject probe(const fs::path& file) {
    QString output;
    EXPECT_EQ(runProgram("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                                     "-count_frames", QString::fromStdString(file.string())},
                         &output),
              0);
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// Gives the first stream of the type. Without one the object is empty, and its fields read as
// empty texts that match no codec name.
QJsonObject stream(const QJsonObject& probed, const QString& type) {
    for (const auto& s : probed["streams"].toArray()) {
        if (s.toObject()["codec_type"].toString() == type) return s.toObject();
    }
    return {};
}

// The pictures of a file (or of the part from `in`, `duration` seconds long), decoded and turned as the file
// asks, as gray bytes: equal outputs mean the same frames in the same order.
std::string decodedFrames(const fs::path& file, std::optional<double> in = {}, std::optional<double> duration = {}) {
    // The raw pictures are written beside the file they come from and removed before returning, so
    // later listings of that folder do not meet them.
    const auto raw = file.parent_path() / (".frames-" + file.filename().string() + ".gray");
    QStringList args;
    // Before the input, -ss makes ffmpeg decode from an earlier keyframe and drop what precedes
    // the point; -t after the input limits the output's length. With one gray byte a pixel, a
    // 64×36 picture takes 2304 bytes, turned or not.
    if (in) args << "-ss" << QString::number(*in);
    args << "-i" << QString::fromStdString(file.string());
    if (duration) args << "-t" << QString::number(*duration);
    args << "-an" << "-f" << "rawvideo" << "-pix_fmt" << "gray";
    generateMedia(raw, args);
    auto bytes = readAll(raw);
    fs::remove(raw);
    return bytes;
}

struct Fixture {
    TempDir dir;
    // The expected paths in the tests are joined from root and compared as text with those the
    // engine reports, so root is put in standard form once, here. The members below are built from
    // it in order of declaration.
    fs::path root = paths::standardized(dir.path());
    fs::path media = root / "media";
    fs::path out = root / "out";
    fs::path clip;
    // Sources may be exported from the media folder alone; a file placed directly in root counts
    // as not authorised.
    std::vector<std::string> approved{(root / "media").string()};

    Fixture() {
        // The export folder is left unmade on purpose: a run has to create it, and tests of early
        // exits check that it is still absent.
        fs::create_directories(media);
        clip = makeSource(media, "A001.mp4");
    }

    // The row id carries a prefix while parentVideoId is the bare number: id 1 gives whole:1 and
    // 1. Results are matched by the prefixed one.
    ExportRowJob whole(const std::string& id, const std::string& name) const {
        ExportRowJob job;
        job.id = "whole:" + id;
        job.kind = ExportRowKind::wholeClip;
        job.sourcePath = clip.string();
        job.destinationPath = (out / name).string();
        job.parentVideoId = id;
        job.originalFilename = "A001.mp4";
        job.proposedName = name;
        return job;
    }
    // Starts from the whole-clip job and replaces what differs: id 2 gives the row sub:2:s2 and
    // the subclip s2. Both times are positions in the source, so 0.4 and 1.2 stand for 0.8 seconds
    // of material.
    ExportRowJob sub(const std::string& id, const std::string& name, double in, double outSeconds) const {
        auto job = whole(id, name);
        job.id = "sub:" + id + ":s" + id;
        job.kind = ExportRowKind::subclip;
        job.subclipId = "s" + id;
        job.inSeconds = in;
        job.outSeconds = outSeconds;
        return job;
    }
    // The job with the camera sidecar `name` from the media folder, copied under the job's own stem.
    ExportRowJob withSidecar(ExportRowJob job, const std::string& name) const {
        job.sidecarSource = (media / name).string();
        // The stem comes from the job's proposed name and the extension from the sidecar: B.mp4
        // with A001.xml gives B.xml.
        job.sidecarDestination = (out / fs::path(job.proposedName).replace_extension(fs::path(name).extension()))
                                     .string();
        return job;
    }
    ExportBatchInput input(ExportBatch::Mode mode = ExportBatch::Mode::fastCopy,
                           OutputMode outputMode = OutputMode::primaryOnly) const {
        ExportBatchInput in;
        // The recorder's manifest path is built from this id, so a run reports manifest-B1.json.
        in.batch.id = "B1";
        in.batch.outputFolder = out.string();
        in.batch.mode = mode;
        in.batch.outputMode = outputMode;
        return in;
    }
};

// `from`'s bytes waiting in a temporary file beside `to`, as a sidecar copy leaves them.
PendingFile pendingCopy(const fs::path& from, const fs::path& to) {
    // Takes the place of the checked sidecar copy in tests that are about the engine: it applies
    // none of the rules on names or content. The returned PendingFile passes to the engine, which
    // lands it or drops it.
    PendingFile file(to.parent_path(), ".tmp.test." + to.filename().string(), 0644, to);
    file.write(readAll(from));
    return file;
}

// Records what the engine hands its services.
struct Recorder {
    int manifestWrites = 0;
    std::optional<ExportBatchInput> manifestInput;
    std::vector<ExportRowOutcome> manifestSucceeded;
    std::vector<ExportRowFailure> manifestFailed;
    std::mutex sidecarLock;  // the sidecars of several rows are prepared at once
    std::vector<std::string> sidecarCalls;
    // When one of these two is set, the matching service first records its call and then throws
    // the text, so a test can check both the call and how the engine words the failure.
    std::optional<std::string> manifestFailure;
    std::optional<std::string> sidecarFailure;
    std::vector<ExportProgress> reports;

    // The lambdas hold this, so a recorder must outlive the engine that uses its services; the
    // tests declare it first for that reason. Without a grade filter, makeGrade is left unset.
    ExportEngine::Services services(FrameFilter grade = {}) {
        ExportEngine::Services s;
        if (grade) s.makeGrade = [grade](const ColorAdjustment&) { return grade; };
        s.prepareSidecar = [this](const std::string& from, const std::string& to, const std::string&,
                                  const std::string&, const std::optional<std::string>&, const OpenFolder&) {
            std::lock_guard guard(sidecarLock);
            sidecarCalls.push_back(from);
            if (sidecarFailure) throw std::runtime_error(*sidecarFailure);
            return pendingCopy(from, to);
        };
        // The arguments are taken by value because a coroutine may still need them after its
        // caller's objects are gone. No file is written: the path is made up from the batch id, so
        // listings of the export folder show the rows' files and nothing else.
        s.writeManifest = [this](ExportBatchInput input, std::vector<ExportRowOutcome> ok,
                                 std::vector<ExportRowFailure> failed, OpenFolder) -> QCoro::Task<fs::path> {
            ++manifestWrites;
            manifestInput = input;
            manifestSucceeded = ok;
            manifestFailed = failed;
            // Thrown inside the coroutine, the failure reaches the engine when it awaits the task,
            // as a real write error would.
            if (manifestFailure) throw std::runtime_error(*manifestFailure);
            co_return fs::path(input.batch.outputFolder) / ("manifest-" + input.batch.id + ".json");
        };
        return s;
    }
};

ExportBatchResult runEngine(ExportEngine& engine, const ExportBatchInput& input, std::vector<ExportRowJob> jobs,
                            std::vector<std::string> approved, Recorder& recorder,
                            std::function<void(const ExportProgress&)> onReport = {}) {
    // The report is stored before the test's own hook runs, so a hook that cancels or pulls a
    // drive still leaves the report that set it off in the list.
    ExportEngine::ProgressCallback progress = [&recorder, onReport](const ExportProgress& p) {
        recorder.reports.push_back(p);
        if (onReport) onReport(p);
    };
    // Opened as the export screen opens it when the run starts.
    ExportDestination destination = ExportDestination::open(input.batch.outputFolder);
    auto result = test::await(
        engine.run(input, std::move(jobs), std::move(approved), std::move(destination), std::move(progress)));
    QCoreApplication::processEvents();  // late byte-copy reports
    return result;
}

// Reduces the reports to the start and end of each row. The index counts rows already finished:
// row 0 starts with index 0 and is done with index 1, the same index the next row starts with.
std::vector<std::pair<int64_t, Phase>> rowMarks(const std::vector<ExportProgress>& reports) {
    std::vector<std::pair<int64_t, Phase>> marks;
    for (const auto& r : reports) {
        if (r.phase == Phase::starting || r.phase == Phase::done) marks.emplace_back(r.index, r.phase);
    }
    return marks;
}

// The values matter little where whiteOut is the filter, as it ignores them; what counts is that
// the job asks for a grade at all.
ColorAdjustment warm() {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.temperature = 0.5;
    return grade;
}

// Paints every picture pure white: a baked grade shows in the output's pixels.
FrameFilter whiteOut() {
    return [](VideoFrame& frame) {
        // Rows are bytesPerLine apart but filled for their visible width alone, at 4 or 8 bytes a
        // pixel according to the format, so any padding after a row is left untouched.
        for (int y = 0; y < frame.height; ++y) {
            std::fill_n(frame.data + y * frame.bytesPerLine,
                        frame.width * (frame.format == VideoFrame::Format::rgba8 ? 4 : 8), uint8_t(0xFF));
        }
    };
}

}  // namespace

TEST(ExportEngineTest, FastCopyCopiesWholeClipsAndTrimsSubclipsFrameExactly) {
    Fixture f;
    Recorder recorder;
    ExportEngine engine(recorder.services());
    std::vector<bool> runningSeen;
    // The signal has to come once with true and once with false; a repeated or missing change
    // would alter the list compared at the end.
    QObject::connect(&engine, &ExportEngine::isRunningChanged, [&](bool r) { runningSeen.push_back(r); });
    // At 25 pictures a second, 0.4 is picture 10 and 1.2 is picture 30. The out point is excluded,
    // which leaves pictures 10 to 29, 20 in all.
    auto graded = f.sub("2", "A001_Wave.mp4", 0.4, 1.2);
    graded.colorAdjustment = warm();  // a pass-through never carries the grade
    const auto result =
        runEngine(engine, f.input(), {f.whole("1", "A001.mp4"), graded}, f.approved, recorder);

    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    ASSERT_EQ(result.succeeded.size(), 2u);
    EXPECT_EQ(result.succeeded[1], (ExportRowOutcome{"sub:2:s2", "2", "s2", (f.out / "A001_Wave.mp4").string(),
                                                     {}, {}, {}}));
    // A whole clip is copied byte for byte in this mode, container included, so comparing the
    // files is enough.
    EXPECT_EQ(readAll(f.out / "A001.mp4"), readAll(f.clip));

    // The trim presents exactly the frames from the in point to the out point, B-frames and all.
    const auto trimmed = f.out / "A001_Wave.mp4";
    const auto frames = decodedFrames(trimmed);
    EXPECT_EQ(frames.size(), 20u * 64 * 36);
    // The second number is a duration and not the out point: 1.2 - 0.4 = 0.8. The equality covers
    // the order and the content of the pictures, not just their count.
    EXPECT_EQ(frames, decodedFrames(f.clip, 0.4, 0.8));
    // The tolerance of 0.04 seconds is one picture at 25 a second.
    EXPECT_NEAR(MediaAsset::open(trimmed).duration().seconds(), 0.8, 0.04);
    const auto probed = probe(trimmed);
    EXPECT_EQ(stream(probed, "video")["codec_name"].toString(), "h264");
    EXPECT_EQ(stream(probed, "audio")["codec_name"].toString(), "aac");
    EXPECT_NEAR(stream(probed, "video")["duration"].toString().toDouble(), 0.8, 0.04);
    EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), 0.8, 0.04);
    EXPECT_EQ(stream(probed, "video")["nb_read_frames"].toString(), "20");
    const auto sideData = stream(probed, "video")["side_data_list"].toArray();
    ASSERT_FALSE(sideData.isEmpty());
    // The quarter turn may be reported with either sign, so its size is compared.
    EXPECT_EQ(std::abs(sideData[0].toObject()["rotation"].toInt()), 90);
    EXPECT_TRUE(probed["format"].toObject()["tags"].toObject()["creation_time"].toString().startsWith(
        "2024-05-06T07:08:09"));

    EXPECT_EQ(recorder.manifestWrites, 1);
    // The manifest must be given the very outcomes the caller gets, or the file on disk and the
    // screen would tell different stories.
    EXPECT_EQ(recorder.manifestSucceeded, result.succeeded);
    EXPECT_EQ(result.manifestSidecarPath, (f.out / "manifest-B1.json").string());
    EXPECT_FALSE(result.manifestError);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(engine.isRunning());
    // After a run that went its full course the token is gone. The early exits tested further down
    // leave theirs in place.
    EXPECT_FALSE(engine.cancelToken());
    EXPECT_EQ(runningSeen, (std::vector<bool>{true, false}));
}

// Long-GOP sources with B-frames: a trim starting and ending between keyframes presents every frame from the
// in point to the out point, and only those.
TEST(ExportEngineTest, PassThroughTrimsOfBFrameSourcesPresentEveryFrameOfTheRange) {
    Fixture f;
    const auto hevc = f.media / "B001.mp4";
    // This clip has no audio stream, so its trims also show that a source without sound is
    // accepted. Its keyframes are fixed at every 25 pictures.
    generateMedia(hevc, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=2", "-c:v", "libx265", "-preset",
                         "veryfast", "-x265-params", "log-level=none:bframes=4:keyint=25:min-keyint=25", "-tag:v",
                         "hvc1", "-pix_fmt", "yuv420p"});
    struct Case {
        fs::path source;
        double in, out;
        int frames;
    };
    // Frame counts are (out - in) × 25. From 0.52 to 1.88 is picture 13 up to picture 47, so 34,
    // with both ends between keyframes and one keyframe inside. The range from 1.0 starts exactly
    // on a keyframe, and the one from 0.0 ends after 9 pictures.
    const Case cases[] = {{f.clip, 0.4, 1.2, 20}, {f.clip, 0.52, 1.88, 34}, {f.clip, 1.0, 2.0, 25},
                          {hevc, 0.4, 1.2, 20},   {hevc, 0.52, 1.88, 34},   {hevc, 0.0, 0.36, 9}};
    int n = 0;
    std::vector<ExportRowJob> jobs;
    for (const auto& c : cases) {
        ++n;
        auto job = f.sub(std::to_string(n), "T" + std::to_string(n) + ".mp4", c.in, c.out);
        // The source alone is replaced; the job's original file name still says A001.mp4, which
        // has no bearing on the pictures compared here.
        job.sourcePath = c.source.string();
        jobs.push_back(job);
    }
    Recorder recorder;
    ExportEngine engine(recorder.services());
    const auto result = runEngine(engine, f.input(), jobs, f.approved, recorder);
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(jobs[i].destinationPath);
        const auto frames = decodedFrames(jobs[i].destinationPath);
        EXPECT_EQ(frames.size(), std::size_t(c.frames) * 64 * 36);
        // Written as a truth check because EXPECT_EQ would print both texts on a failure, tens of
        // thousands of raw bytes each.
        EXPECT_TRUE(frames == decodedFrames(c.source, c.in, c.out - c.in)) << "frames differ from the source's";
        EXPECT_NEAR(MediaAsset::open(jobs[i].destinationPath).duration().seconds(), c.out - c.in, 0.04);
    }
}

TEST(ExportEngineTest, ProgressValuesAndPhases) {
    Fixture f;
    Recorder recorder;
    ExportEngine engine(recorder.services());
    runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd),
              [&] {
                  auto sub = f.sub("2", "A001_Wave.mp4", 0.4, 1.2);
                  // The subclip alone gets an HD copy. The whole clip shows that a row without an
                  // HD path makes no HD reports, even when the batch asks for such copies.
                  sub.hdDestinationPath = (f.out / "HD" / "A001_Wave.mp4").string();
                  return std::vector{f.whole("1", "A001.mp4"), sub};
              }(),
              f.approved, recorder);
    const auto& reports = recorder.reports;
    EXPECT_EQ(rowMarks(reports), (std::vector<std::pair<int64_t, Phase>>{
                                     {0, Phase::starting}, {1, Phase::done}, {1, Phase::starting}, {2, Phase::done}}));
    for (const auto& r : reports) {
        EXPECT_EQ(r.total, 2);
        // The total of bytes stays 0 even for a byte copy, so whoever shows the progress cannot
        // work out a fraction from it.
        EXPECT_EQ(r.bytesTotal, 0u);
        EXPECT_EQ(r.currentFilename, r.kind == ExportRowKind::wholeClip ? "A001.mp4" : "A001_Wave.mp4");
        switch (r.phase) {
        case Phase::starting:
            EXPECT_EQ(r.currentMode, "fast-copy");
            EXPECT_EQ(r.rowProgress, 0);
            break;
        case Phase::done:
            EXPECT_EQ(r.currentMode, "fast-copy");
            EXPECT_EQ(r.rowProgress, 1.0);
            break;
        case Phase::inProgress:
            EXPECT_EQ(r.currentMode, "fast-copy");
            // While a row works, its reports carry its own zero-based index; the done report is
            // the one that moves on by one.
            EXPECT_EQ(r.index, r.kind == ExportRowKind::wholeClip ? 0 : 1);
            // A byte copy counts bytes; a media export counts its fraction.
            if (r.kind == ExportRowKind::wholeClip) {
                EXPECT_GT(r.bytesDone, 0u);
                EXPECT_EQ(r.rowProgress, 0);
            } else {
                EXPECT_EQ(r.bytesDone, 0u);
            }
            break;
        case Phase::hdEncoding:
            EXPECT_EQ(r.currentMode, "hd");
            EXPECT_EQ(r.index, 1);
            break;
        }
    }
    // Makes sure at least one byte-copy report came. Without it, the checks inside the loop would
    // hold even if none had been sent.
    const auto byteReport = std::find_if(reports.begin(), reports.end(), [](const ExportProgress& r) {
        return r.phase == Phase::inProgress && r.kind == ExportRowKind::wholeClip;
    });
    ASSERT_NE(byteReport, reports.end());
    // The subclip's export ends at 1.0, then its HD encode starts at 0 and ends at 1.0 before the done report.
    std::vector<std::pair<Phase, double>> subclipEnds;
    // Keeps the reports at exactly 0 or 1.0 and drops a repeat of the one before. How many
    // fractions lie between varies from run to run, so the sequence compared must not depend on
    // them.
    for (const auto& r : reports) {
        if (r.kind == ExportRowKind::subclip && (r.rowProgress == 0 || r.rowProgress == 1.0) &&
            (subclipEnds.empty() || subclipEnds.back() != std::pair(r.phase, r.rowProgress))) {
            subclipEnds.emplace_back(r.phase, r.rowProgress);
        }
    }
    EXPECT_EQ(subclipEnds, (std::vector<std::pair<Phase, double>>{{Phase::starting, 0},
                                                                  {Phase::inProgress, 0},
                                                                  {Phase::inProgress, 1.0},
                                                                  {Phase::hdEncoding, 0},
                                                                  {Phase::hdEncoding, 1.0},
                                                                  {Phase::done, 1.0}}));
}

TEST(ExportEngineTest, AccurateTranscodeBakesTheGradeAndMakesHdCopies) {
    Fixture f;
    Recorder recorder;
    // The engine can paint pictures white, but a job has to ask for a grade. The whole clip does
    // and the subclip does not, so one run shows both that the grade is baked in and that it does
    // not spill over to the other row.
    ExportEngine engine(recorder.services(whiteOut()));
    auto wholeJob = f.whole("1", "A001.mp4");
    wholeJob.colorAdjustment = warm();
    wholeJob.hdDestinationPath = (f.out / "HD" / "A001.mp4").string();
    auto subJob = f.sub("2", "A001_Wave.mp4", 0.4, 1.2);
    subJob.hdDestinationPath = (f.out / "HD" / "A001_Wave.mp4").string();
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::accurateTranscode, OutputMode::primaryAndHd),
                                  {wholeJob, subJob}, f.approved, recorder);
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    ASSERT_EQ(result.succeeded.size(), 2u);
    EXPECT_EQ(result.succeeded[0].hdOutputPath, wholeJob.hdDestinationPath);
    EXPECT_EQ(result.succeeded[1].hdOutputPath, subJob.hdDestinationPath);
    // An HD copy that fails would leave its row among the succeeded ones with hdError set, so
    // success of the row alone proves nothing about the copy.
    EXPECT_FALSE(result.succeeded[0].hdError);

    struct Case {
        fs::path file;
        double duration;
        bool graded;
    };
    for (const Case& c : {Case{f.out / "A001.mp4", 2.0, true}, Case{f.out / "HD" / "A001.mp4", 2.0, true},
                          Case{f.out / "A001_Wave.mp4", 0.8, false}, Case{f.out / "HD" / "A001_Wave.mp4", 0.8, false}}) {
        const auto probed = probe(c.file);
        const auto video = stream(probed, "video");
        EXPECT_EQ(video["codec_name"].toString(), "h264") << c.file;
        EXPECT_EQ(stream(probed, "audio")["codec_name"].toString(), "aac") << c.file;
        EXPECT_NEAR(probed["format"].toObject()["duration"].toString().toDouble(), c.duration, 0.04) << c.file;
        EXPECT_NEAR(MediaAsset::open(c.file).duration().seconds(), c.duration, 0.04) << c.file;
        EXPECT_TRUE(probed["format"].toObject()["tags"].toObject()["creation_time"].toString().startsWith(
            "2024-05-06T07:08:09"))
            << c.file;
        const auto frames = decodedFrames(c.file);
        ASSERT_FALSE(frames.empty());
        // White in decoded gray is 0xEB (235) on the limited video scale and 0xFF on the full one,
        // so both are counted.
        const auto whitePixels = std::count(frames.begin(), frames.end(), char(0xEB)) +
                                 std::count(frames.begin(), frames.end(), char(0xFF));
        if (c.graded) {
            // Nine tenths and not all, because encoding may shift some pixels by a step or so.
            EXPECT_GT(whitePixels, static_cast<long>(frames.size() * 9 / 10)) << c.file;
        } else {
            EXPECT_LT(whitePixels, static_cast<long>(frames.size() / 2)) << c.file;
            // First picture at the in point (re-encoded: close, not identical).
            const auto source = decodedFrames(f.clip, 0.4, 0.04);
            ASSERT_EQ(source.size(), 64u * 36);
            long difference = 0;
            // The bytes go through uint8_t because plain char may be signed: 0xEB would read as
            // -21. The sum divided by 2304 is the mean difference a pixel, which must stay below 8
            // of 255. The pictures line up only if the HD copy keeps the small source's size.
            for (std::size_t k = 0; k < source.size(); ++k) difference += std::abs(int(uint8_t(frames[k])) - int(uint8_t(source[k])));
            EXPECT_LT(difference / long(source.size()), 8) << c.file;
        }
    }
}

// A card's clip with four tracks of 24-bit PCM and a timecode track: a subclip exports in either mode, and its
// HD copy too, with all four tracks and the timecode of the subclip's first picture. The original keeps the
// card's extension on its MP4.
TEST(ExportEngineTest, SubclipsOfPcmCardClipsCarryEveryTrackAndTheirTimecode) {
    // Fast copy keeps the .MOV extension on its output, the transcode writes .mp4, and the HD copy
    // is .mp4 in both, which gives four files with the same duties.
    for (const auto mode : {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode}) {
        const bool original = mode == ExportBatch::Mode::fastCopy;
        SCOPED_TRACE(original ? "original" : "processed");
        Fixture f;
        makeCardClip(f.dir, "media/C0001.MOV", {.tracks = 4, .timecode = "10:00:00:00"});
        f.clip = f.media / "C0001.MOV";
        Recorder recorder;
        ExportEngine engine(recorder.services());
        // At 25 pictures a second, 0.52 is picture 13. With the source's timecode starting at
        // 10:00:00:00, the subclip has to begin at 10:00:00:13, the value checked below, and it
        // lasts one second.
        auto job = f.sub("1", original ? "C0001_Wave.MOV" : "C0001_Wave.mp4", 0.52, 1.52);
        job.hdDestinationPath = (f.out / "HD" / "C0001_Wave.mp4").string();
        const auto result = runEngine(engine, f.input(mode, OutputMode::primaryAndHd), {job}, f.approved, recorder);
        ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
        ASSERT_EQ(result.succeeded.size(), 1u);
        ASSERT_EQ(result.succeeded[0].hdOutputPath, job.hdDestinationPath);

        for (const fs::path& file : {fs::path(job.destinationPath), fs::path(*job.hdDestinationPath)}) {
            // The fast-copy trim is the one output that keeps the sound without loss, as ALAC; the
            // transcode and both HD copies use AAC.
            const bool lossless = original && file == fs::path(job.destinationPath);
            QStringList audio;
            QString timecode;
            for (const auto& s : probe(file)["streams"].toArray()) {
                const QJsonObject o = s.toObject();
                if (o["codec_type"].toString() == "audio")
                    audio << o["codec_name"].toString() + "/" + QString::number(o["channels"].toInt());
                // The timecode sits in a track of its own, known by its tmcd tag. If that track
                // were dropped, the text would stay empty and the check below would fail.
                if (o["codec_tag_string"].toString() == "tmcd") timecode = o["tags"].toObject()["timecode"].toString();
            }
            // Four entries of one channel each: the tracks must stay separate and not be mixed
            // into one with several channels.
            EXPECT_EQ(audio, QStringList(4, lossless ? "alac/1" : "aac/1")) << file;
            EXPECT_EQ(timecode, "10:00:00:13") << file;
            EXPECT_NEAR(MediaAsset::open(file).duration().seconds(), 1.0, 0.04) << file;
        }
    }
}

TEST(ExportEngineTest, HdOnlyWritesTheDeliverableAsThePrimary) {
    Fixture f;
    Recorder recorder;
    ExportEngine engine(recorder.services());
    auto wholeJob = f.whole("1", "A001.mp4");
    // The sidecar and the HD path are given on purpose, to show that this output mode passes over
    // both: no sidecar is asked for, and the HD encode goes to the primary destination without an
    // HD folder being made.
    wholeJob.sidecarSource = (f.media / "A001.xml").string();
    wholeJob.sidecarDestination = (f.out / "A001.xml").string();
    wholeJob.hdDestinationPath = (f.out / "HD" / "A001.mp4").string();
    auto noRange = f.sub("2", "A001_x.mp4", 0, 1);
    // A subclip without its out point fails by itself, before any work. The sentence differs from
    // the one for a missing range when a primary copy is also made.
    noRange.outSeconds.reset();
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::hdOnly),
                                  {wholeJob, noRange}, f.approved, recorder);
    ASSERT_EQ(result.succeeded.size(), 1u);
    EXPECT_EQ(result.succeeded[0], (ExportRowOutcome{"whole:1", "1", {}, (f.out / "A001.mp4").string(), {}, {}, {}}));
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0], (ExportRowFailure{"sub:2:s2", "2", "s2", (f.out / "A001_x.mp4").string(),
                                                  "subclip job missing in/out range", false, {}}));
    EXPECT_TRUE(recorder.sidecarCalls.empty());
    EXPECT_FALSE(fs::exists(f.out / "HD"));
    EXPECT_EQ(stream(probe(f.out / "A001.mp4"), "video")["codec_name"].toString(), "h264");
    // The batch says fast copy, but an HD deliverable is an encode, so the bytes must not match
    // the source's.
    EXPECT_NE(readAll(f.out / "A001.mp4"), readAll(f.clip));
    for (const auto& r : recorder.reports) {
        EXPECT_EQ(r.currentMode, "hd");
        // There is no starting report in this mode: the row opens with its HD phase, and the mode
        // text is hd from first to last.
        EXPECT_TRUE(r.phase == Phase::hdEncoding || r.phase == Phase::done);
    }
    EXPECT_EQ(recorder.reports.front().phase, Phase::hdEncoding);
}

// Where a cancel request lands decides what each row becomes.
TEST(ExportEngineTest, CancelAtEachCheckpoint) {
    Fixture f;
    writeFile(f.media / "A001.xml", "<Clip name=\"A001\"/>");
    const auto hd = [&](ExportRowJob job) {
        job.hdDestinationPath = (f.out / "HD" / job.proposedName).string();
        return job;
    };
    const auto withSidecar = [&](ExportRowJob job) {
        job.sidecarSource = (f.media / "A001.xml").string();
        job.sidecarDestination = (f.out / (fs::path(job.proposedName).stem().string() + ".xml")).string();
        return job;
    };
    // The rows alternate between trims and whole copies, two of them with an HD copy and one with
    // a sidecar, so that each kind of follow-up work can be caught by a cancel. All five are
    // reused for every case.
    const std::vector<ExportRowJob> jobs{hd(f.sub("1", "r1.mp4", 0.4, 1.2)), withSidecar(f.whole("2", "r2.mp4")),
                                         hd(f.sub("3", "r3.mp4", 0.4, 1.2)), f.whole("4", "r4.mp4"),
                                         f.sub("5", "r5.mp4", 0.4, 1.2)};
    // stopped: a row a hard cancel stopped in flight; cancelled: one that never began.
    enum class Row { ok, hdCancelled, sidecarSkipped, stopped, cancelled };
    struct Case {
        std::string name;
        std::function<bool(const ExportProgress&)> when;  // cancel at the first report that matches
        int presses;
        // One expected end for each of the five jobs. hdCancelled counts as a success whose HD
        // copy is missing, and sidecarSkipped as a failure although the clip was written.
        std::vector<Row> rows;
    };
    // A done report carries the index of the next row, so at(5, Phase::done) means the end of the
    // last of the five rows.
    const auto at = [](int64_t index, Phase phase) {
        return [index, phase](const ExportProgress& p) { return p.index == index && p.phase == phase; };
    };
    // One press is graceful: the file in hand is completed, its HD copy or sidecar is skipped, and
    // the rows after it do not begin. Two presses are hard, so the third row's trim is itself
    // dropped. A press after the last row finds nothing left to stop, and all five stay successes.
    const Case cases[] = {
        {"first row starting", at(0, Phase::starting), 1,
         {Row::hdCancelled, Row::cancelled, Row::cancelled, Row::cancelled, Row::cancelled}},
        {"during the second row's copy", at(1, Phase::starting), 1,
         {Row::ok, Row::sidecarSkipped, Row::cancelled, Row::cancelled, Row::cancelled}},
        {"during the third row's trim", at(2, Phase::inProgress), 1,
         {Row::ok, Row::ok, Row::hdCancelled, Row::cancelled, Row::cancelled}},
        {"during the third row's trim, twice", at(2, Phase::inProgress), 2,
         {Row::ok, Row::ok, Row::stopped, Row::cancelled, Row::cancelled}},
        {"after the last row", at(5, Phase::done), 1, {Row::ok, Row::ok, Row::ok, Row::ok, Row::ok}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the case before would otherwise push this case's rows on to names such as r1
        // (2).mp4.
        fs::remove_all(f.out);
        Recorder recorder;
        ExportEngine engine(recorder.services());
        engine.cancel();  // before the run: no token, nothing happens
        bool pressed = false;
        const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd), jobs,
                                      f.approved, recorder, [&](const ExportProgress& p) {
                                          // A matching report may come many times, as during a
                                          // trim. The guard keeps the number of presses to what
                                          // the case asks for, since a second match would turn a
                                          // graceful cancel into a hard one.
                                          if (pressed || !c.when(p)) return;
                                          pressed = true;
                                          for (int k = 0; k < c.presses; ++k) engine.cancel();
                                      });
        // Both counters walk through the result lists, which keep the order of the jobs. The
        // expected row decides which list moves on, and after the loop both must have been used
        // up, so an extra or missing entry is caught.
        std::size_t ok = 0, bad = 0;
        int64_t cancelled = 0;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const auto& job = jobs[i];
            switch (c.rows[i]) {
            case Row::ok:
            case Row::hdCancelled: {
                ASSERT_LT(ok, result.succeeded.size());
                const auto& outcome = result.succeeded[ok++];
                EXPECT_EQ(outcome.rowId, job.id);
                EXPECT_EQ(outcome.hdDestinationPath, job.hdDestinationPath);
                const bool hdCancelled = c.rows[i] == Row::hdCancelled;
                // A skipped HD copy is told through hdError with no hdOutputPath, while the path
                // it was meant for stays in hdDestinationPath.
                EXPECT_EQ(outcome.hdError, hdCancelled ? std::optional<std::string>("Cancelled") : std::nullopt);
                EXPECT_EQ(outcome.hdOutputPath, hdCancelled ? std::nullopt : job.hdDestinationPath);
                EXPECT_TRUE(fs::exists(job.destinationPath));
                break;
            }
            case Row::sidecarSkipped:
            case Row::stopped:
            case Row::cancelled: {
                ASSERT_LT(bad, result.failed.size());
                const bool skipped = c.rows[i] == Row::sidecarSkipped;
                // The whole record is compared, the cancelled flag included, so a row that was
                // stopped cannot be mistaken for one that went wrong by itself.
                EXPECT_EQ(result.failed[bad++],
                          (ExportRowFailure{job.id, job.parentVideoId, job.subclipId, job.destinationPath,
                                            skipped ? "Cancelled (sidecar skipped)" : "Cancelled", true,
                                            job.hdDestinationPath}));
                EXPECT_EQ(fs::exists(job.destinationPath), skipped);  // the primary stays on disk
                ++cancelled;
                break;
            }
            }
        }
        EXPECT_EQ(ok, result.succeeded.size());
        EXPECT_EQ(bad, result.failed.size());
        EXPECT_EQ(result.cancelledCount, cancelled);
        EXPECT_EQ(result.cancelled, cancelled > 0);  // an HD copy skipped by a cancel does not count
        // The second row is the one with a sidecar, so it alone can end as failed with its clip on
        // disk. The list lets the caller tell that file apart from rows that left nothing.
        EXPECT_EQ(result.failedRowsWithFile, c.rows[1] == Row::sidecarSkipped ? std::vector<std::string>{"whole:2"}
                                                                               : std::vector<std::string>{});
        EXPECT_EQ(recorder.manifestWrites, 1);
        EXPECT_TRUE(result.manifestSidecarPath);
        EXPECT_FALSE(engine.cancelToken());
        // Cancelled rows make no reports.
        for (const auto& r : recorder.reports) {
            // A done report for row k carries k + 1, so one is taken off to find its job. The cap
            // of 4 is the last index of the five jobs and keeps the lookup inside the list.
            const auto& job = jobs[std::min<std::size_t>(r.phase == Phase::done ? r.index - 1 : r.index, 4)];
            EXPECT_EQ(r.currentFilename, job.proposedName);
        }
        const auto dones = std::count_if(recorder.reports.begin(), recorder.reports.end(),
                                         [](const ExportProgress& r) { return r.phase == Phase::done; });
        // Each row that began has its done report, a row stopped by a hard cancel too; the rows
        // that never began have none.
        EXPECT_EQ(dones, std::count_if(c.rows.begin(), c.rows.end(), [](Row r) { return r != Row::cancelled; }));
        EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
    }
}

// A hard cancel stops a long re-encode where it is: the row ends cancelled, with neither its file nor a
// temporary one left, well before the encode's end.
TEST(ExportEngineTest, AHardCancelStopsTheEncodeInFlight) {
    Fixture f;
    const fs::path longClip = makeRateClip(f.dir, "media/LONG.mp4", "30", 30.0, 30, false, "640x360");
    ExportRowJob job = f.whole("1", "LONG.mp4");
    job.sourcePath = longClip.string();
    // The same job is stopped once as a transcode and once as an HD encode, since both go to the
    // primary destination but are reported as different phases.
    for (const OutputMode mode : {OutputMode::primaryOnly, OutputMode::hdOnly}) {
        SCOPED_TRACE(mode == OutputMode::hdOnly ? "HD copy" : "transcode");
        fs::remove_all(f.out);
        Recorder recorder;
        ExportEngine engine(recorder.services());
        double reached = 0;
        const auto result = runEngine(engine, f.input(ExportBatch::Mode::accurateTranscode, mode), {job}, f.approved,
                                      recorder, [&](const ExportProgress& p) {
                                          // Done reports are left out because they may carry 1.0,
                                          // which would hide how far the encode really got.
                                          if (p.phase == Phase::done) return;
                                          reached = std::max(reached, p.rowProgress);
                                          // The first press is graceful and the second hard.
                                          // Looking at the stage first stops reports that are
                                          // still on their way from pressing again.
                                          if (p.rowProgress > 0 && engine.cancelStage() != CancelStage::hard) {
                                              engine.cancel();
                                              engine.cancel();
                                          }
                                      });
        ASSERT_EQ(result.failed.size(), 1u);
        EXPECT_TRUE(result.succeeded.empty());
        EXPECT_EQ(result.failed[0].error, "Cancelled");
        EXPECT_TRUE(result.failed[0].cancelled);
        EXPECT_TRUE(result.cancelled);
        EXPECT_GT(reached, 0.0);
        // Some progress may still arrive after the presses, so the bound is loose; an encode that
        // ignored the cancel would go on to 1.0.
        EXPECT_LT(reached, 0.9) << "the encode ran on after the cancel";
        EXPECT_FALSE(fs::exists(job.destinationPath));
        EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
    }
}

// Whole-clip copies land in batches, a sidecar with its copy, yet each copy is in place before its own HD copy, a
// copy whose name is taken (even by a folder) moves on to the next free one, and the rows keep their order.
TEST(ExportEngineTest, WholeClipCopiesLandWithTheirSidecarsAndBeforeTheirHdCopy) {
    Fixture f;
    writeFile(f.media / "A001.xml", "<Clip name=\"A001\"/>");
    auto withHd = f.whole("3", "C.mp4");
    withHd.hdDestinationPath = (f.out / "HD" / "C.mp4").string();
    const std::vector<ExportRowJob> jobs{f.whole("1", "A.mp4"), f.withSidecar(f.whole("2", "B.mp4"), "A001.xml"),
                                         withHd, f.whole("4", "D.mp4"), f.whole("5", "E.mp4")};
    // The folder is made before the run and takes D.mp4, so the fourth row has to move on although
    // no file of that name exists.
    fs::create_directories(f.out / "D.mp4");  // a folder holds the name

    Recorder recorder;
    auto services = recorder.services();
    int flushes = 0;
    // Counts the calls and still flushes the disk, so the run behaves as it does with the default
    // service.
    services.flush = [&flushes](int fd) {
        ++flushes;
        return flushFileSystem(fd);
    };
    ExportEngine engine(services);
    bool inPlaceAtHd = false;
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd), jobs,
                                  f.approved, recorder, [&](const ExportProgress& p) {
                                      // Looks at the disk at the moment the HD encode begins. A
                                      // copy still waiting under its temporary name would read as
                                      // empty here and leave the flag false.
                                      if (p.phase == Phase::hdEncoding && p.rowProgress == 0)
                                          inPlaceAtHd = readAll(f.out / "C.mp4") == readAll(f.clip);
                                  });
    // The HD copy of the third row forces the first three copies to land, which takes one flush;
    // the fourth and fifth land after the last row with another. The second row's sidecar adds
    // none of its own.
    EXPECT_EQ(flushes, 2) << "one before the HD copy, one after the last row";
    EXPECT_EQ(readAll(f.out / "B.xml"), readAll(f.media / "A001.xml"));
    EXPECT_TRUE(inPlaceAtHd);
    std::vector<std::string> succeeded;
    for (const auto& outcome : result.succeeded) succeeded.push_back(outcome.rowId);
    // The third row lands early and the others in groups, yet the outcomes follow the order of the
    // jobs.
    EXPECT_EQ(succeeded, (std::vector<std::string>{"whole:1", "whole:2", "whole:3", "whole:4", "whole:5"}));
    EXPECT_EQ(result.succeeded[2].hdOutputPath, withHd.hdDestinationPath);
    EXPECT_EQ(result.succeeded[3].destinationPath, (f.out / "D (2).mp4").string());
    EXPECT_TRUE(fs::is_directory(f.out / "D.mp4"));
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(recorder.manifestSucceeded, result.succeeded);
    for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "D (2).mp4", "E.mp4"})
        EXPECT_EQ(readAll(f.out / name), readAll(f.clip));
    EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
}

// A run of whole clips with camera sidecars (the application's own sidecar copy) pays one flush of the disk for
// the whole batch, not one per sidecar, and every sidecar lands beside its clip. A sidecar whose name someone takes
// while it waits is refused without touching that file; its clip stays written.
TEST(ExportEngineTest, ABatchWithSidecarsFlushesOnce) {
    Fixture f;
    writeFile(f.media / "A001.xml", "<Clip name=\"A001\"/>");
    std::vector<ExportRowJob> jobs;
    for (int k = 1; k <= 6; ++k) {
        auto job = f.whole(std::to_string(k), "R" + std::to_string(k) + ".mp4");
        // Rows 2, 4 and 6 get a sidecar, and row 5 as well, which is the one that will be
        // disturbed. That makes four sidecars for six clips.
        jobs.push_back(k % 2 == 0 || k == 5 ? f.withSidecar(job, "A001.xml") : job);
    }
    Recorder recorder;
    auto services = recorder.services();
    // Uses the real sidecar copy and then plants a file under R5.xml. By then the checks of the
    // preparation have passed, so the name is found taken when the waiting sidecar is to land.
    services.prepareSidecar = [&f](const std::string& from, const std::string& to, const std::string& clip,
                                   const std::string& folder, const std::optional<std::string>& original,
                                   const OpenFolder& open) {
        PendingFile file = CameraSidecarCopy::prepareSidecar(from, to, clip, folder, original, open);
        if (fs::path(to).filename() == "R5.xml") writeFile(f.out / "R5.xml", "the user's own");
        return file;
    };
    int flushes = 0;
    services.flush = [&flushes](int fd) {
        ++flushes;
        return flushFileSystem(fd);
    };
    ExportEngine engine(services);
    const auto result = runEngine(engine, f.input(), jobs, f.approved, recorder);

    // Six clips and four sidecars wait together and share a single flush before any of them takes
    // its name.
    EXPECT_EQ(flushes, 1);
    for (const char* name : {"R2.xml", "R4.xml", "R6.xml"})
        EXPECT_EQ(readAll(f.out / name), readAll(f.media / "A001.xml")) << name;
    EXPECT_EQ(readAll(f.out / "R5.xml"), "the user's own");
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].rowId, "whole:5");
    // The sentence first says that the clip was written, because the row counts as failed although
    // its main file is in place; failedRowsWithFile repeats this for the caller.
    EXPECT_EQ(result.failed[0].error, "R5.mp4 was written; sidecar copy: A file is already at R5.xml. Rename it or "
                                      "pick another export folder. Nothing was replaced.");
    EXPECT_EQ(result.failedRowsWithFile, std::vector<std::string>{"whole:5"});
    EXPECT_EQ(result.succeeded.size(), 5u);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(readAll(f.out / ("R" + std::to_string(k) + ".mp4")), readAll(f.clip));
    EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
}

// More whole clips than land at once: each batch lands while the next gathers, after the one before it, and every
// row learns what became of its file, a row of the middle batch too; a subclip after them is written once all of
// them have landed, so files appear in row order.
TEST(ExportEngineTest, BatchesLandInRowOrderWhileTheNextGathers) {
    Fixture f;
    writeFile(f.media / "A001.xml", "<Clip name=\"A001\"/>");
    // Copies land 64 at a time, so 150 clips make batches of 64, 64 and 22, and row 70 falls in
    // the middle one.
    constexpr int kWhole = 150;
    std::vector<ExportRowJob> jobs;
    for (int k = 1; k <= kWhole; ++k) {
        auto job = f.whole(std::to_string(k), "R" + std::to_string(k) + ".mp4");
        // Every seventh row has a sidecar, among them 70 and 140, the two whose names are
        // disturbed below.
        jobs.push_back(k % 7 == 0 ? f.withSidecar(job, "A001.xml") : job);
    }
    jobs.push_back(f.sub("S", "S.mp4", 0.4, 1.2));
    // Row 70 finds its sidecar's name taken, which fails the row. Row 140 finds its clip's name
    // taken, which just moves the clip and its sidecar on to R140 (2).
    writeFile(f.out / "R70.xml", "the user's own");
    writeFile(f.out / "R140.mp4", "the user's own");
    // Counts finished clips by name and content. Waiting copies begin with a dot and are passed
    // over, and the user's own R140.mp4 fails the comparison of bytes.
    const auto landedClips = [&f] {
        std::size_t n = 0;
        for (const std::string& name : namesStartingWith(f.out, "R"))
            n += fs::path(name).extension() == ".mp4" && readAll(f.out / name) == readAll(f.clip);
        return n;
    };
    Recorder recorder;
    auto services = recorder.services();
    std::vector<std::size_t> landedAtFlush;
    services.flush = [&](int fd) {
        // Counted before the flush is made. A batch takes its names after its flush, so the three
        // calls see 0, 64 and 128 clips: each batch is complete before the next one is flushed.
        landedAtFlush.push_back(landedClips());
        return flushFileSystem(fd);
    };
    ExportEngine engine(services);
    std::optional<std::size_t> landedAtSubclip;
    const auto result = runEngine(engine, f.input(), jobs, f.approved, recorder, [&](const ExportProgress& p) {
        // Rows count from 0, so index 150 is the subclip after the 150 whole clips. Its first
        // progress report marks the moment at which every clip must already be in place.
        if (p.index == kWhole && p.phase == Phase::inProgress && !landedAtSubclip) landedAtSubclip = landedClips();
    });

    EXPECT_EQ(landedAtFlush, (std::vector<std::size_t>{0, 64, 128}));
    EXPECT_EQ(landedAtSubclip, std::size_t(kWhole));
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].rowId, "whole:70");
    EXPECT_EQ(result.failed[0].error,
              "R70.mp4 was written; sidecar copy: A file is already at R70.xml. Rename it or "
              "pick another export folder. Nothing was replaced.");
    EXPECT_EQ(readAll(f.out / "R70.xml"), "the user's own");
    // 149 whole clips and the subclip: row 70 is the one that is missing.
    ASSERT_EQ(result.succeeded.size(), std::size_t(kWhole));
    // Row 140 would sit at position 139 counted from 0; with row 70 gone from the list it moves up
    // to 138.
    EXPECT_EQ(fs::path(result.succeeded[138].destinationPath).filename(), "R140 (2).mp4");
    EXPECT_EQ(readAll(f.out / "R140.mp4"), "the user's own");
    EXPECT_EQ(readAll(f.out / "R140 (2).xml"), readAll(f.media / "A001.xml"));
    EXPECT_EQ(fs::path(result.succeeded.back().destinationPath).filename(), "S.mp4");
    EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
}

// The trims of the next rows are written while a row's trim runs, more of them than run at once, and each takes its
// name at its row's turn: a later row whose trim ended first still takes the name after the earlier one's, no report
// of a row comes before its turn, and a cancel drops the trims written ahead with their temporary files.
TEST(ExportEngineTest, TrimsWrittenAheadTakeTheirNamesInRowOrder) {
    Fixture f;
    // The first trim is 49 pictures long and the eight after it 5 each, so later rows can be
    // finished well before the first. Rows 0 and 1 both ask for T.mp4, and the other seven all ask
    // for U.mp4.
    std::vector<ExportRowJob> jobs{f.sub("0", "T.mp4", 0.0, 1.96)};
    for (int k = 1; k <= 8; ++k) jobs.push_back(f.sub(std::to_string(k), k == 1 ? "T.mp4" : "U.mp4", 0.4, 0.6));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled during the first trim" : "to the end");
        fs::remove_all(f.out);
        Recorder recorder;
        ExportEngine engine(recorder.services());
        bool pressed = false;
        const auto result = runEngine(engine, f.input(), jobs, f.approved, recorder, [&](const ExportProgress& p) {
            if (cancel && !pressed && p.index == 0 && p.phase == Phase::inProgress) {
                // One press during the first trim is graceful: that row is completed, and the
                // trims already written for later rows are dropped with it.
                pressed = true;
                engine.cancel();
            }
        });

        std::vector<int64_t> order;
        for (const ExportProgress& p : recorder.reports) order.push_back(p.index);
        // Equal neighbours are allowed, and needed: a row's done report has the same index as the
        // next row's first. A report from a trim written ahead of its turn would break the order.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        std::vector<std::string> names;
        for (const auto& outcome : result.succeeded) names.push_back(fs::path(outcome.destinationPath).filename());
        if (cancel) {
            EXPECT_EQ(names, std::vector<std::string>{"T.mp4"});
            EXPECT_EQ(result.failed.size(), 8u);
            for (const auto& failure : result.failed) EXPECT_TRUE(failure.cancelled) << failure.rowId;
            // An empty prefix matches every name, so this counts all entries of the folder,
            // temporary ones as well.
            EXPECT_EQ(namesStartingWith(f.out, "").size(), 1u) << "only the first row's file is left";
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"T.mp4", "T (2).mp4", "U.mp4", "U (2).mp4", "U (3).mp4",
                                                       "U (4).mp4", "U (5).mp4", "U (6).mp4", "U (7).mp4"}));
            // Tells which trim got which name: the long one must own T.mp4, although the short one
            // was probably ready first.
            EXPECT_GT(fs::file_size(f.out / "T.mp4"), fs::file_size(f.out / "T (2).mp4"));
        }
        EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
    }
}

// While a row of a whole clip finishes, the copies of the next clips are under way, each in its temporary file
// beside its destination; a cancel lets them finish and drops them, so their rows are cancelled and leave nothing.
TEST(ExportEngineTest, TheNextClipsCopyWhileARowFinishes) {
    Fixture f;
    std::vector<ExportRowJob> jobs;
    for (int k = 1; k <= 4; ++k) jobs.push_back(f.whole(std::to_string(k), "R" + std::to_string(k) + ".mp4"));
    Recorder recorder;
    ExportEngine engine(recorder.services());
    std::size_t underWay = 0;
    const auto result = runEngine(engine, f.input(), jobs, f.approved, recorder, [&](const ExportProgress& p) {
        // Index 1 with done is the end of the first row, the point at which the copies for the
        // next rows should be running.
        if (p.phase != Phase::done || p.index != 1) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits inside the callback until four temporary files are there, for at most five
        // seconds. The wait can end early only if the copies go on while the callback holds up the
        // run.
        while ((underWay = namesStartingWith(f.out, ".tmp.").size()) < jobs.size() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine.cancel();
    });

    // The first row is done but its batch has not landed, so its copy still has a temporary name:
    // one for it and three for the next rows.
    EXPECT_EQ(underWay, jobs.size()) << "the first row's copy waits; the three after it are under way";
    ASSERT_EQ(result.succeeded.size(), 1u);
    // The cancel came after the first row was done, so its copy still has to land; the three
    // behind it are thrown away.
    EXPECT_EQ(readAll(f.out / "R1.mp4"), readAll(f.clip));
    ASSERT_EQ(result.failed.size(), 3u);
    for (const auto& failure : result.failed) EXPECT_TRUE(failure.cancelled) << failure.rowId;
    EXPECT_EQ(namesStartingWith(f.out, "").size(), 1u) << "only the first row's file is left";
}

// A file that takes a planned name by the time a row writes (the planner already steers clear of the ones there
// at the start) is never replaced: the row's file takes the next free name, its sidecar follows that name, and
// the outcome, so the manifest, names the file written.
TEST(ExportEngineTest, AFileFoundAtADestinationIsKeptAndTheRowTakesTheNextFreeName) {
    Fixture f;
    writeFile(f.media / "A001.xml", R"(<Clip name="A001"/>)");
    // B (2).mp4 is taken as well, so the second row has to try twice and ends at B (3).mp4. D.mp4
    // is taken in the HD folder alone.
    for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "B (2).mp4", "HD/D.mp4"})
        writeFile(f.out / name, std::string("the user's own ") + name);
    auto withHd = f.whole("4", "D.mp4");
    withHd.hdDestinationPath = (f.out / "HD" / "D.mp4").string();
    const std::vector<ExportRowJob> jobs{f.whole("1", "A.mp4"), f.withSidecar(f.whole("2", "B.mp4"), "A001.xml"),
                                         f.sub("3", "C.mp4", 0.4, 1.2), withHd};
    Recorder recorder;
    auto services = recorder.services();
    std::vector<std::string> sidecarTargets;
    // Replaces the recorder's service in order to note the target path. One row has a sidecar, so
    // the list is written once and needs no lock.
    services.prepareSidecar = [&](const std::string& from, const std::string& to, const std::string&,
                                  const std::string&, const std::optional<std::string>&, const OpenFolder&) {
        sidecarTargets.push_back(to);
        return pendingCopy(from, to);
    };
    ExportEngine engine(services);
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd), jobs,
                                  f.approved, recorder);

    // The text of each file holds its own name, so a file that was replaced or swapped with
    // another would be noticed.
    for (const char* name : {"A.mp4", "B.mp4", "C.mp4", "B (2).mp4", "HD/D.mp4"})
        EXPECT_EQ(readAll(f.out / name), std::string("the user's own ") + name);
    ASSERT_EQ(result.succeeded.size(), 4u) << (result.failed.empty() ? "" : result.failed[0].error);
    std::vector<std::string> written;
    for (const auto& outcome : result.succeeded)
        written.push_back(fs::path(outcome.destinationPath).filename().string());
    EXPECT_EQ(written, (std::vector<std::string>{"A (2).mp4", "B (3).mp4", "C (2).mp4", "D.mp4"}));
    EXPECT_EQ(readAll(f.out / "A (2).mp4"), readAll(f.clip));
    // The sidecar is prepared for the planned B.xml, before the clip has found its free name. When
    // it lands it takes the clip's final stem and becomes B (3).xml.
    EXPECT_EQ(sidecarTargets, std::vector<std::string>{(f.out / "B.xml").string()}) << "written before B took a name";
    EXPECT_EQ(readAll(f.out / "B (3).xml"), readAll(f.media / "A001.xml"));
    EXPECT_FALSE(fs::exists(f.out / "B.xml"));
    // The HD folder is searched for a free name by itself: the primary stays D.mp4 while its HD
    // copy becomes D (2).mp4. The outcome's planned HD path is changed to the name that was
    // written.
    EXPECT_EQ(result.succeeded[3].hdOutputPath, (f.out / "HD" / "D (2).mp4").string());
    EXPECT_EQ(result.succeeded[3].hdDestinationPath, result.succeeded[3].hdOutputPath);
    EXPECT_TRUE(fs::exists(f.out / "HD" / "D (2).mp4"));
    EXPECT_EQ(recorder.manifestSucceeded, result.succeeded);
    EXPECT_TRUE(namesStartingWith(f.out, ".tmp.").empty());
}

TEST(ExportEngineTest, EarlyExitsFailEveryRowAndWriteNothing) {
    Fixture f;
    // A real copy of the clip in a cache's proxies folder: the file itself would export, so it is
    // its place that makes the engine refuse it.
    const auto proxy = f.root / "p" / ".qvdorvik-cache" / "proxies" / "A001.mp4";
    fs::create_directories(proxy.parent_path());
    fs::copy_file(f.clip, proxy);
    auto proxyJob = f.whole("2", "B.mp4");
    proxyJob.sourcePath = proxy.string();
    const auto proxyText = "Proxy invariant: Export blocked: " + proxy.string() +
                           " resolves under a cache /proxies/ directory. Exports must read source bytes, never "
                           "proxies.";
    // A plain file where a folder is needed. Creating file/out below it fails with Not a
    // directory, whatever rights the test runs with.
    writeFile(f.root / "file", "x");

    struct Case {
        std::string name;
        std::string outputFolder;
        std::vector<ExportRowJob> jobs;
        std::string error;
        std::string manifestError;
    };
    const Case cases[] = {
        {"proxy", f.out.string(), {f.whole("1", "A.mp4"), proxyJob}, proxyText,
         "skipped manifest — batch aborted by proxy invariant"},
        {"unwritable", (f.root / "file" / "out").string(), {f.whole("1", "A.mp4")},
         "create output folder: Not a directory", "skipped manifest — output folder unwritable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        ExportEngine engine(recorder.services());
        auto input = f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd);
        input.batch.outputFolder = c.outputFolder;
        const auto result = runEngine(engine, input, c.jobs, f.approved, recorder);
        EXPECT_TRUE(result.succeeded.empty());
        ASSERT_EQ(result.failed.size(), c.jobs.size());
        // In the proxy case the first job is in order, yet it fails with the same sentence: one
        // proxy source stops the whole batch before any row starts.
        for (std::size_t i = 0; i < c.jobs.size(); ++i) {
            EXPECT_EQ(result.failed[i].rowId, c.jobs[i].id);
            EXPECT_EQ(result.failed[i].error, c.error);
            EXPECT_FALSE(result.failed[i].cancelled);
        }
        EXPECT_EQ(result.manifestError, c.manifestError);
        EXPECT_FALSE(result.manifestSidecarPath);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(recorder.manifestWrites, 0);
        EXPECT_TRUE(recorder.reports.empty());
        // In the proxy case the output folder could have been made. Its absence shows that the
        // sources are checked before anything is created, and that opening the destination does
        // not create it either.
        EXPECT_FALSE(fs::exists(f.out));
        EXPECT_FALSE(engine.isRunning());
        EXPECT_TRUE(engine.cancelToken());  // left in place; nothing reads it any more
    }
}

TEST(ExportEngineTest, RowFailuresKeepTheBatchGoing) {
    Fixture f;
    writeFile(f.media / "A001.xml", "<Clip name=\"A001\"/>");
    writeFile(f.media / "notes.mp4", "not a video");
    auto sidecarJob = f.whole("1", "A001.mp4");
    sidecarJob.sidecarSource = (f.media / "A001.xml").string();
    sidecarJob.sidecarDestination = (f.out / "A001.xml").string();
    // An HD copy is asked for as well, so the test can show that a failed sidecar ends the row
    // before its HD copy is made.
    sidecarJob.hdDestinationPath = (f.out / "HD" / "A001.mp4").string();
    auto textJob = f.whole("2", "notes.mp4");
    textJob.sourcePath = (f.media / "notes.mp4").string();
    auto noRange = f.sub("3", "A001_x.mp4", 0, 1);
    noRange.inSeconds.reset();
    auto outside = f.whole("4", "C.mp4");
    // The file is a good clip, copied outside the approved media folder, so the refusal rests on
    // its place alone.
    outside.sourcePath = (f.root / "elsewhere.mp4").string();
    fs::copy_file(f.clip, outside.sourcePath);
    // Here the HD copy cannot be made but the primary can. The row has to stay a success and carry
    // the reason in hdError.
    auto badHd = f.sub("5", "A001_y.mp4", 0.4, 1.2);
    badHd.hdDestinationPath = (f.root / "file" / "hd.mp4").string();  // its folder is a file
    writeFile(f.root / "file", "x");

    Recorder recorder;
    recorder.sidecarFailure = "sidecar name does not belong to the clip";
    recorder.manifestFailure = "Couldn't write the manifest";
    ExportEngine engine(recorder.services());
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd),
                                  {sidecarJob, textJob, noRange, outside, badHd}, f.approved, recorder);

    std::vector<std::pair<std::string, std::string>> failures;
    for (const auto& failure : result.failed) failures.emplace_back(failure.rowId, failure.error);
    // Each row fails at a different step: after its clip was written, on reading the source, on a
    // missing in point, and on the approval check. The last row is absent because its failure
    // concerns the HD copy alone.
    EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{
                            {"whole:1", "A001.mp4 was written; sidecar copy: sidecar name does not belong to the clip"},
                            {"whole:2", "Refused notes.mp4: no video or audio track could be read from the source "
                                        "file. It may be damaged, or the project may point at the wrong file."},
                            {"sub:3:s3", "subclip job missing range"},
                            {"whole:4", "Refused C.mp4: this source hasn't been authorized in this project. Import "
                                        "it (or the folder it's in) via File > Import, then try again."}}));
    EXPECT_FALSE(fs::exists(f.out / "HD" / "A001.mp4"));  // no HD copy after a failed sidecar
    EXPECT_TRUE(fs::exists(f.out / "A001.mp4"));
    EXPECT_EQ(result.failedRowsWithFile, std::vector<std::string>{"whole:1"}) << "only its file was written";
    ASSERT_EQ(result.succeeded.size(), 1u);
    EXPECT_FALSE(result.succeeded[0].hdOutputPath);
    ASSERT_TRUE(result.succeeded[0].hdError);
    EXPECT_FALSE(result.succeeded[0].hdError->empty());
    EXPECT_FALSE(result.cancelled);
    // The service records its arguments before it throws, so the four failures can be counted
    // although no manifest was written.
    EXPECT_EQ(recorder.manifestFailed.size(), 4u);
    // A manifest that cannot be written has its own field and changes none of the rows' outcomes.
    EXPECT_EQ(result.manifestError, "manifest write: Couldn't write the manifest");
    EXPECT_FALSE(result.manifestSidecarPath);
}

// A recording that began mid-stream opens on pictures no decoder can show: a subclip over them holds the pictures
// from its first keyframe on, and its row says what it left out, in both modes; a subclip from the first keyframe on
// is exported whole and says nothing.
TEST(ExportEngineTest, ASubclipOverPicturesNoDecoderGivesSaysWhatItLeftOut) {
    for (const auto mode : {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode}) {
        Fixture f;
        const fs::path late = f.media / "00007.MTS";
        fs::rename(makeNumberedStream(f.dir, "00007.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48}), late);
        // From 0.48 to 2.0 is 1.52 × 25 = 38 pictures. The first 22 come before the keyframe at
        // 0.48 + 22 × 0.04 = 1.36 seconds, which leaves 16 to export.
        auto over = f.sub("1", "00007_1.mp4", 0.48, 2.0);
        over.sourcePath = late.string();
        // Starts exactly on that keyframe, so all of its 0.52 × 25 = 13 pictures can be decoded
        // and the row has no note.
        auto after = f.sub("2", "00007_2.mp4", 1.36, 1.88);
        after.sourcePath = late.string();
        Recorder recorder;
        ExportEngine engine(recorder.services());
        const auto result = runEngine(engine, f.input(mode), {over, after}, f.approved, recorder);

        EXPECT_TRUE(result.failed.empty());
        ASSERT_EQ(result.succeeded.size(), 2u);
        // The numbers in the note are those of the subclip's range and not of the whole recording.
        EXPECT_EQ(result.succeeded[0].notes,
                  std::vector<std::string>{"22 of the 38 pictures of 00007.MTS in this range were left out: its "
                                           "pictures before the first keyframe cannot be decoded."});
        EXPECT_TRUE(result.succeeded[1].notes.empty());
        EXPECT_EQ(pictureNumbers(f.out / "00007_1.mp4").size(), 16u);
        EXPECT_EQ(pictureNumbers(f.out / "00007_2.mp4").size(), 13u);
    }
}

// Whole clips re-encoded with their HD copies: a recording that began mid-group, an MPEG-2 stream cut at an open
// group and a clip with a damaged picture each hold every picture a decoder gives, and their rows say, once, what the
// file and its HD copy left out.
TEST(ExportEngineTest, WholeClipsWithPicturesNoDecoderGivesSucceedAndSaySo) {
    Fixture f;
    const fs::path late = makeNumberedStream(f.dir, "00007.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48});
    const fs::path open =
        makeNumberedStream(f.dir, "HDV01.m2t", {.cutSeconds = 0.4, .codec = "mpeg2video", .cutAtGroup = true});
    const fs::path damaged = makeNumberedStream(f.dir, "C0003.MOV", {.gop = 25, .audioCodec = "aac"});
    damagePicture(damaged, 30);
    std::vector<ExportRowJob> jobs;
    for (const fs::path& source : {late, open, damaged}) {
        // The streams are made in the temporary folder and moved into media, since sources
        // elsewhere are not approved.
        fs::rename(source, f.media / source.filename());
        auto job = f.whole(std::to_string(jobs.size() + 1), source.stem().string() + ".mp4");
        job.sourcePath = (f.media / source.filename()).string();
        job.hdDestinationPath = (f.out / "HD" / job.proposedName).string();
        jobs.push_back(job);
    }
    Recorder recorder;
    ExportEngine engine(recorder.services());
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::accurateTranscode, OutputMode::primaryAndHd), jobs,
                                  f.approved, recorder);

    EXPECT_TRUE(result.failed.empty());
    ASSERT_EQ(result.succeeded.size(), 3u);
    // The counts are those of the whole file, and the wording changes for a single picture. The
    // first two lose pictures at the start, the third one in the middle, so the reasons differ.
    const std::vector<std::string> notes[]{
        {"37 of the 87 pictures of 00007.MTS were left out: its pictures before the first keyframe cannot be decoded."},
        {"2 of the 75 pictures of HDV01.m2t were left out: its pictures before the first keyframe cannot be decoded."},
        {"1 of the 75 pictures of C0003.MOV was left out: it cannot be decoded."},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const ExportRowOutcome& row = result.succeeded[i];
        SCOPED_TRACE(row.destinationPath);
        // The comparison is of the whole list: the primary and its HD copy leave out the same
        // pictures, and a note for each of them would make two entries.
        EXPECT_EQ(row.notes, notes[i]);
        ASSERT_TRUE(row.hdOutputPath);
        const std::vector<int> decodable = pictureNumbers(jobs[i].sourcePath);
        // The numbers a decoder finds in the source have to come back in the same order, so a
        // picture that is repeated, lost or moved would show, which a mere count could miss.
        EXPECT_EQ(pictureNumbers(row.destinationPath), decodable);
        EXPECT_EQ(pictureNumbers(*row.hdOutputPath), decodable);
    }
}

TEST(ExportEngineTest, EmptyBatchesAndUnapprovedSources) {
    Fixture f;
    {
        Recorder recorder;
        ExportEngine engine(recorder.services());
        const auto result =
            runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd), {}, f.approved, recorder);
        // The HD folder is made because the output mode asks for it, even though there is no row
        // to fill it.
        EXPECT_TRUE(fs::is_directory(f.out / "HD"));
        EXPECT_EQ(recorder.manifestWrites, 1);
        // A batch without rows is a normal success with a manifest, not an error.
        EXPECT_EQ(result, ExportBatchResult::make({}, {}, (f.out / "manifest-B1.json").string(), std::nullopt));
    }
    {
        Recorder recorder;
        ExportEngine engine(recorder.services());
        // With no approved folder every row is refused by itself. Unlike a proxy source, this does
        // not stop the batch, so the manifest is still written and tells of the refusals.
        const auto result = runEngine(engine, f.input(), {f.whole("1", "A.mp4"), f.sub("2", "B.mp4", 0, 1)}, {},
                                      recorder);
        ASSERT_EQ(result.failed.size(), 2u);
        EXPECT_EQ(result.failed[1].error, "Refused B.mp4: this source hasn't been authorized in this project. Import "
                                          "it (or the folder it's in) via File > Import, then try again.");
        EXPECT_EQ(recorder.manifestWrites, 1);
        EXPECT_FALSE(fs::exists(f.out / "A.mp4"));
    }
}

// The manifest records when the run ended; the batch keeps when it started.
TEST(ExportEngineTest, TheManifestIsStampedWithTheRunsEnd) {
    Fixture f;
    Recorder recorder;
    ExportEngine engine(recorder.services());
    ExportBatchInput input = f.input();
    const Date started = std::chrono::system_clock::now() - std::chrono::hours(1);
    input.batch.createdAt = started;
    // An end time an hour old is planted. If the engine passed it on unchanged, it would lie
    // before the moment taken just ahead of the run.
    input.batch.completedAt = started;
    const Date before = std::chrono::system_clock::now();
    runEngine(engine, input, {f.whole("1", "A001.mp4")}, f.approved, recorder);
    const Date after = std::chrono::system_clock::now();

    ASSERT_TRUE(recorder.manifestInput);
    const ExportBatch& written = recorder.manifestInput->batch;
    EXPECT_EQ(written.createdAt, started);
    ASSERT_TRUE(written.completedAt);
    // The end has to fall between two moments taken around the run, so no clock needs to be
    // replaced.
    EXPECT_GE(*written.completedAt, before);
    EXPECT_LE(*written.completedAt, after);
}

// The engine with the application's own sidecar copy, manifest writer and grade filters.
TEST(ExportEngineTest, StandardServicesCopySidecarsAndWriteTheManifest) {
    Fixture f;
    // A001M01 is the clip's stem followed by M and two digits, and the content names the clip: the
    // real sidecar copy checks both, unlike the recorder's.
    writeFile(f.media / "A001M01.xml", "<NonRealTimeMeta><Clip name=\"A001\"/></NonRealTimeMeta>");
    auto wholeJob = f.whole("1", "Day_001.mp4");
    wholeJob.sidecarSource = (f.media / "A001M01.xml").string();
    wholeJob.sidecarDestination = (f.out / "Day_001.xml").string();
    auto gradedJob = f.sub("2", "Day_002.mp4", 0.4, 1.2);
    ColorAdjustment bright;
    bright.enabled = true;
    bright.exposure = 3;
    gradedJob.colorAdjustment = bright;

    // The pool and the colour service come before the engine because the engine's services use
    // them; being declared first, they are destroyed last.
    WorkerPool pool(2);
    ColorRenderService colors(pool, [](const std::string&) { return std::optional<fs::path>(); });
    ExportEngine engine(ExportEngine::standardServices(colors));
    Recorder recorder;
    auto input = f.input(ExportBatch::Mode::accurateTranscode);
    input.batch.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const auto result = runEngine(engine, input, {wholeJob, gradedJob}, f.approved, recorder);
    ASSERT_TRUE(result.failed.empty()) << result.failed[0].error;
    EXPECT_EQ(readAll(f.out / "Day_001.xml"), readAll(f.media / "A001M01.xml"));
    const auto manifest = f.out / "manifest-6F9619FF-8B86-D011-B42D-00C04FC964FF.json";
    EXPECT_EQ(result.manifestSidecarPath, manifest.string());
    // Two rows are read from the file itself, so this also shows that the manifest is valid JSON.
    const auto rows = QJsonDocument::fromJson(QByteArray::fromStdString(readAll(manifest))).object()["rows"].toArray();
    EXPECT_EQ(rows.size(), 2);
    // The grade is baked: three stops brighter than the source's own picture.
    const auto graded = decodedFrames(f.out / "Day_002.mp4", {}, 0.04);
    const auto source = decodedFrames(f.clip, 0.4, 0.04);
    ASSERT_EQ(graded.size(), source.size());
    long brighter = 0;
    // Counts the pixels that are strictly brighter. Those already white in the source cannot rise,
    // so more than half is asked for and not all of them.
    for (std::size_t k = 0; k < source.size(); ++k) brighter += uint8_t(graded[k]) > uint8_t(source[k]) ? 1 : 0;
    EXPECT_GT(brighter, static_cast<long>(source.size() / 2));
}

namespace {

// An export into a folder that already holds the user's files of the planned names, with the application's own
// services: every row lands beside them under the next free name, its sidecar follows it, the manifest is
// written, and nothing is replaced or left half-written.
void exportsBesideTheUsersFiles(Fixture& f, ExportBatch::Mode mode) {
    writeFile(f.media / "A001M01.xml", "<NonRealTimeMeta><Clip name=\"A001\"/></NonRealTimeMeta>");
    auto wholeJob = f.whole("1", "Day_001.mp4");
    wholeJob.sidecarSource = (f.media / "A001M01.xml").string();
    wholeJob.sidecarDestination = (f.out / "Day_001.xml").string();
    // Each of the user's files holds its own name as text, so the check after the run notices if
    // one was replaced or exchanged.
    for (const char* name : {"Day_001.mp4", "Day_002.mp4"}) writeFile(f.out / name, std::string("the user's ") + name);

    WorkerPool pool(2);
    ColorRenderService colors(pool, [](const std::string&) { return std::optional<fs::path>(); });
    ExportEngine engine(ExportEngine::standardServices(colors));
    Recorder recorder;
    const auto result =
        runEngine(engine, f.input(mode), {wholeJob, f.sub("2", "Day_002.mp4", 0.4, 1.2)}, f.approved, recorder);
    // Lists every failed row's sentence before the assertion below gives up, since a bare count
    // would not say what went wrong.
    for (const auto& failure : result.failed) ADD_FAILURE() << failure.error;
    // ASSERT leaves this helper and not the test that calls it, so the caller's loop goes on with
    // its next mode or drive.
    ASSERT_EQ(result.succeeded.size(), 2u);
    EXPECT_EQ(result.succeeded[0].destinationPath, (f.out / "Day_001 (2).mp4").string());
    EXPECT_EQ(result.succeeded[1].destinationPath, (f.out / "Day_002 (2).mp4").string());
    for (const char* name : {"Day_001.mp4", "Day_002.mp4"})
        EXPECT_EQ(readAll(f.out / name), std::string("the user's ") + name);
    // Equal bytes can be asked of a fast copy alone; the transcode writes new ones.
    if (mode == ExportBatch::Mode::fastCopy) {
        EXPECT_EQ(readAll(f.out / "Day_001 (2).mp4"), readAll(f.clip));
    }
    EXPECT_NEAR(MediaAsset::open(f.out / "Day_002 (2).mp4").duration().seconds(), 0.8, 0.04);
    EXPECT_EQ(readAll(f.out / "Day_001 (2).xml"), readAll(f.media / "A001M01.xml"));
    EXPECT_TRUE(result.manifestSidecarPath && fs::exists(*result.manifestSidecarPath))
        << result.manifestError.value_or("");
    // Looks for any name that begins with a dot, which is wider than the engine's own temporary
    // names.
    EXPECT_TRUE(namesStartingWith(f.out, ".").empty());
}

constexpr ExportBatch::Mode kBothModes[] = {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode};

}  // namespace

TEST(ExportEngineTest, BothModesLandBesideTheUsersFilesOnEveryDrive) {
    for (const DriveKind& kind : kDriveKinds) {
        for (const ExportBatch::Mode mode : kBothModes) {
            SCOPED_TRACE(std::string(kind.what) + (mode == ExportBatch::Mode::fastCopy ? ", original" : ", processed"));
            // Made before the fixture and alive to the end of the loop's body, so the setup and
            // the export both run while it is in force, and the next kind starts without it.
            const DriveCalls::ScopedRefusals refusals(kind.refusals);
            Fixture f;
            exportsBesideTheUsersFiles(f, mode);
        }
    }
}

TEST(DrivesOnFuse, BothExportModesLandOnAnExFatDrive) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    for (const ExportBatch::Mode mode : kBothModes) {
        Fixture f;
        // The drive is shared by both modes while each fixture has its own media folder, so the
        // modes need output folders of their own or the second would find the first one's files.
        f.out = *drive / (mode == ExportBatch::Mode::fastCopy ? "original" : "processed");
        exportsBesideTheUsersFiles(f, mode);
    }
}

TEST(DrivesOnFuse, AnExportLandsOnAFat32Card) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::fat32);
    Fixture f;
    f.out = *drive / "out";
    exportsBesideTheUsersFiles(f, ExportBatch::Mode::accurateTranscode);
}

// A label holding characters the drive cannot hold fails its row before any byte is copied or any picture encoded,
// naming the character and the drive; the other rows go on.
TEST(DrivesOnFuse, ANameTheDriveRefusesFailsItsRowBeforeTheWork) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    // The name holds a question mark, quotes and a star. The sentence names the first character
    // that is refused, not all of them.
    const std::string refusal =
        "the drive at " + drive->path().string() + " does not accept the character \u201C?\u201D in file names";
    for (const ExportBatch::Mode mode : kBothModes) {
        const bool original = mode == ExportBatch::Mode::fastCopy;
        Fixture f;
        f.out = *drive / (original ? "original" : "processed");
        const std::string refused = "Take 1? \"quoted\" star*.mp4";
        Recorder recorder;
        ExportEngine engine(recorder.services());
        const auto result = runEngine(engine, f.input(mode), {f.whole("1", refused), f.sub("2", "Wave.mp4", 0.4, 1.2)},
                                      f.approved, recorder);
        ASSERT_EQ(result.failed.size(), 1u);
        // A copy and an encode fail at different places and word it differently, but both end with
        // the same reason from the drive.
        EXPECT_EQ(result.failed[0].error,
                  original ? "Cannot write to " + refused + ": " + refusal
                           : "Export failed: Failed to write " + (f.out / refused).string() + ": " + refusal);
        for (const ExportProgress& report : recorder.reports)
            if (report.index == 0) {
                // The row may report that it starts, but any progress would mean that bytes were
                // copied or pictures encoded for a name that cannot exist.
                EXPECT_NE(report.phase, Phase::inProgress) << "the work began";
            }
        ASSERT_EQ(result.succeeded.size(), 1u);
        EXPECT_TRUE(fs::exists(f.out / "Wave.mp4"));
        EXPECT_TRUE(namesStartingWith(f.out, ".").empty());
    }
}

namespace {

// The names in a folder, hidden ones included.
std::vector<std::string> entriesOf(const fs::path& folder) {
    // Sorted because the iterator has no fixed order. With hidden names included, an empty list
    // really means an empty folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// An output folder that goes away mid-run (removed, as a drive's folders go when it is pulled out) is not made again:
// nothing of the run is written anywhere else, no manifest is written, and the rows from then on say the
// destination is no longer reachable.
TEST(ExportEngineTest, AnOutputFolderThatGoesAwayIsNotMadeAgain) {
    for (const ExportBatch::Mode mode : kBothModes) {
        SCOPED_TRACE(mode == ExportBatch::Mode::fastCopy ? "original" : "processed");
        Fixture f;
        Recorder recorder;
        auto services = recorder.services();
        // The real manifest writer takes the place of the recorder's, which would return a path
        // without looking at the folder.
        services.writeManifest = &ManifestWriter::write;
        ExportEngine engine(services);
        const std::vector<ExportRowJob> jobs{f.whole("1", "A.mp4"), f.whole("2", "B.mp4"),
                                             f.sub("3", "C.mp4", 0.4, 1.2)};
        const auto result = runEngine(engine, f.input(mode), jobs, f.approved, recorder, [&](const ExportProgress& p) {
            // The folder goes when the second row reports its start, so the first row is over and
            // the third has not begun.
            if (p.index == 1 && p.phase == Phase::starting) fs::remove_all(f.out);
        });

        EXPECT_FALSE(fs::exists(f.out)) << "the output folder was made again";
        const std::string gone = "\u201C" + f.out.string() + "\u201D is no longer reachable";
        // At least two and not exactly two: what became of the first row depends on the mode, as a
        // fast copy may still have been waiting to land when its folder went.
        ASSERT_GE(result.failed.size(), 2u);
        for (const ExportRowFailure& failure : result.failed) {
            EXPECT_TRUE(says(failure.error, gone)) << failure.error;
            EXPECT_FALSE(failure.cancelled);
        }
        // The last row finds the folder gone before it starts, so it has the plain sentence. A row
        // caught at work may have more text around the same words, which is why the loop looks for
        // a part.
        EXPECT_EQ(result.failed.back().error, "The destination folder " + gone + ".");
        EXPECT_FALSE(result.manifestSidecarPath);
        // The manifest is stopped by the same check and gives the same sentence, behind its own
        // prefix.
        EXPECT_EQ(result.manifestError, "manifest write: The destination folder " + gone + ".");
    }
}

// A drive pulled out mid-encode leaves its mount point the empty folder of the disk below: the export makes nothing
// there, and the row says the destination has gone, naming the unfinished file it could not remove from the drive.
TEST(DrivesOnFuse, ADrivePulledOutMidExportLeavesTheDiskBelowAlone) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    Fixture f;
    f.out = *drive / "out";
    Recorder recorder;
    auto services = recorder.services();
    services.writeManifest = &ManifestWriter::write;
    ExportEngine engine(services);
    bool pulled = false;
    const auto result = runEngine(
        engine, f.input(ExportBatch::Mode::accurateTranscode),
        {f.whole("1", "A.mp4"), f.whole("2", "B.mp4"), f.whole("3", "C.mp4")}, f.approved, recorder,
        [&](const ExportProgress& p) {
            // The flag takes the result of pulling the drive, so an attempt that fails is repeated
            // at the next progress report. The assertion after the run makes sure one of them
            // worked.
            if (p.index == 1 && p.phase == Phase::inProgress && !pulled) pulled = drive->pullOut();
        });
    ASSERT_TRUE(pulled);

    // With the drive gone, the same path shows the folder of the disk below, where anything
    // written after the pull would turn up.
    EXPECT_EQ(entriesOf(drive->path()), std::vector<std::string>{}) << "written onto the disk below";
    const std::string gone = "the destination folder \u201C" + f.out.string() + "\u201D is no longer reachable";
    ASSERT_EQ(result.succeeded.size(), 1u);
    EXPECT_EQ(result.succeeded[0].destinationPath, (f.out / "A.mp4").string());
    ASSERT_EQ(result.failed.size(), 2u);
    // The unfinished file's name is partly random, so the sentence is checked in two pieces, up to
    // the fixed start of that name and from its extension on.
    EXPECT_TRUE(says(result.failed[0].error, "Export failed: Cannot write B.mp4: " + gone + "; the unfinished file "
                                             "\u201C.tmp.")) << result.failed[0].error;
    EXPECT_TRUE(says(result.failed[0].error, ".mp4\u201D could not be removed from the folder"))
        << result.failed[0].error;
    // The third row had not begun, so it has no unfinished file to speak of and says just that the
    // folder is gone.
    EXPECT_EQ(result.failed[1].error, "The destination folder \u201C" + f.out.string() + "\u201D is no longer reachable.");
    EXPECT_FALSE(result.manifestSidecarPath);
}

// A drive pulled out while a row's HD copy is encoded: the row keeps its written file, and says on it why its HD copy
// is missing, naming the unfinished HD file left on the drive; the next row, whose copy was made ahead, names the
// unfinished files it could not remove either.
TEST(DrivesOnFuse, ADrivePulledOutDuringAnHdCopyIsToldOnItsRow) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    Fixture f;
    f.out = *drive / "out";
    Recorder recorder;
    ExportEngine engine(recorder.services());
    std::vector<ExportRowJob> jobs{f.whole("1", "A.mp4"), f.whole("2", "B.mp4")};
    // Both rows ask for an HD copy. While the first one's is being encoded, the second row's plain
    // copy has already been made under a temporary name.
    for (ExportRowJob& job : jobs) job.hdDestinationPath = (f.out / "HD" / job.proposedName).string();
    int hdReports = 0;
    bool pulled = false;
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy, OutputMode::primaryAndHd), jobs,
                                  f.approved, recorder, [&](const ExportProgress& p) {
                                      // The second report is the encode's first: its file is made by then.
                                      if (p.index == 0 && p.phase == Phase::hdEncoding && ++hdReports == 2)
                                          pulled = drive->pullOut();
                                  });
    ASSERT_TRUE(pulled);

    EXPECT_EQ(entriesOf(drive->path()), std::vector<std::string>{}) << "written onto the disk below";
    ASSERT_EQ(result.succeeded.size(), 1u);
    const ExportRowOutcome& row = result.succeeded[0];
    ASSERT_TRUE(row.hdError);
    // The folder named is the HD one, because that is where this write failed; the primary had
    // landed before the encode began.
    EXPECT_TRUE(says(*row.hdError, "Cannot write A.mp4: the destination folder \u201C" + (f.out / "HD").string() +
                                       "\u201D is no longer reachable; the unfinished file \u201C.tmp."))
        << *row.hdError;
    EXPECT_TRUE(says(*row.hdError, ".mp4\u201D could not be removed from the folder")) << *row.hdError;
    ASSERT_EQ(result.failed.size(), 1u);
    const std::string& next = result.failed[0].error;
    // The second row never got its turn, yet its waiting copy is on the pulled drive. The sentence
    // names the output folder and the temporary file that could not be cleared away.
    EXPECT_TRUE(says(next, "The destination folder \u201C" + f.out.string() +
                               "\u201D is no longer reachable; the unfinished file \u201C.tmp."))
        << next;
    EXPECT_TRUE(next.ends_with(".mp4\u201D could not be removed from the folder.")) << next;
}

// A whole clip larger than the output drive holds (FAT32 holds files below 4 GiB; the test's drive much less) is
// refused before a byte of it is copied, saying so; the other rows go on.
TEST(ExportEngineTest, AnOriginalLargerThanTheDriveHoldsIsRefusedBeforeItsCopy) {
    Fixture f;
    Recorder recorder;
    auto services = recorder.services();
    // Reports a limit of 1000 bytes for whatever folder it is asked about, so the small test clip
    // is already too large and no real drive is needed.
    services.fileSizeLimit = [](int) { return std::optional(FileSizeLimit{1000, "FAT32"}); };
    ExportEngine engine(services);
    const auto result = runEngine(engine, f.input(ExportBatch::Mode::fastCopy),
                                  {f.whole("1", "A.mp4"), f.sub("2", "B.mp4", 0.4, 1.2)}, f.approved, recorder);

    ASSERT_EQ(result.failed.size(), 1u);
    // The clip's size is worded with the same helper as the message, so the test does not depend
    // on how large the encoder made the file. The limit of 1000 bytes reads as 1 KB.
    EXPECT_EQ(result.failed[0].error, "Cannot write to A.mp4: at " + numfmt::byteCount(fs::file_size(f.clip)) +
                                          " it is larger than the destination drive holds: its file system (FAT32) "
                                          "holds files of up to 1 KB");
    for (const ExportProgress& report : recorder.reports) {
        if (report.index == 0) {
            EXPECT_EQ(report.bytesDone, 0u) << "the copy began";
        }
    }
    // The refused copy left nothing, not even a temporary file, and the recorder's manifest writes
    // none, so the trim stands alone.
    EXPECT_EQ(entriesOf(f.out), std::vector<std::string>{"B.mp4"});
    ASSERT_EQ(result.succeeded.size(), 1u);
}

// A card that fills up during an export says so, in both modes, rather than "Operation not permitted" (which a
// FAT card through FUSE answers a full disk with).
TEST(DrivesOnFuse, AnExportOntoAFullCardSaysTheCardIsFull) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::fat32);
    Fixture f;
    f.out = *drive / "out";
    // The folder is made before the card is filled, since a full card may have no room left for
    // it.
    fs::create_directories(f.out);
    {
        std::ofstream filler(*drive / "filler.bin", std::ios::binary);
        const std::string chunk(1 << 16, 'x');
        // Writes 65,536 bytes at a time until the card refuses. The flush after each chunk brings
        // the error out at once, where the stream's buffer could hide it. The braces around the
        // loop close the file before the exports start.
        while (filler.write(chunk.data(), std::streamsize(chunk.size())) && filler.flush()) {
        }
    }
    for (const ExportBatch::Mode mode : kBothModes) {
        const bool original = mode == ExportBatch::Mode::fastCopy;
        SCOPED_TRACE(original ? "original" : "processed");
        Recorder recorder;
        ExportEngine engine(recorder.services());
        const std::string name = original ? "A.mp4" : "B.mp4";
        const auto result = runEngine(engine, f.input(mode), {f.whole("1", name)}, f.approved, recorder);
        ASSERT_EQ(result.failed.size(), 1u);
        // The two modes keep their own opening words and share the reason. It has to be the full
        // drive, whatever error code the card answered with.
        EXPECT_EQ(result.failed[0].error, original ? "Write failed for A.mp4: the destination drive is full"
                                                   : "Export failed: Cannot write B.mp4: the destination drive is full");
        EXPECT_TRUE(namesStartingWith(f.out, ".").empty());
    }
}

// What an export that ended mid-write left in its output folder (a drive pulled out from under it, the application
// quit) goes at the next export into that folder, once the process of this machine that wrote it has ended. Only
// names of the application's own temporary shape go; the files of a process still running, and every other name,
// stay. So does every file of another machine's writer, whatever its times: the folder may be on a shared drive where
// that machine's export is under way, its camera sidecar waiting for its clip with the card's old time. A name of the
// earlier shape, which tells no machine, may be such a file too.
TEST(ExportEngineTest, TheNextExportIntoTheFolderRemovesWhatAnEndedOneLeft) {
    Fixture f;
    fs::create_directories(f.out);
    // Looks downwards for a process number that nobody uses. Signal 0 sends nothing and just asks
    // whether the process exists; a process of another user gives a different error, so ESRCH
    // alone proves that there is none.
    pid_t ended = 4'194'000;
    while (::kill(ended, 0) == 0 || errno != ESRCH) --ended;
    const temporary_name::Writer& self = temporary_name::thisWriter();
    // Builds the middle of a temporary name as number, machine and boot, so that one part can be
    // changed at a time while the rest stays that of this machine.
    const auto writer = [&](pid_t pid, const std::string& machine) {
        return std::to_string(pid) + "-" + machine + "-" + self.boot;
    };
    // This is the one name that must go: written by this machine, by a process that has ended, in
    // the present shape and two days old. The names below each differ from it in a way that must
    // keep them.
    const std::string left = ".tmp." + writer(ended, self.machine) + "." + newUuidString() + ".mp4";
    const std::string running = ".tmp." + writer(::getpid(), self.machine) + "." + newUuidString() + ".mp4";
    // Looks similar but has neither the machine nor the long unique part, so it could be a file
    // the user named.
    const std::string usersOwn = ".tmp." + std::to_string(ended) + ".ABCDEF.mp4";
    const std::string underWay = ".tmp." + writer(ended, self.machine) + "." + newUuidString() + ".mov";
    const std::string otherMachines = ".tmp." + writer(ended, "0123456789ab") + "." + newUuidString() + ".XML";
    const std::string earlierShape = ".tmp." + std::to_string(ended) + "." + newUuidString() + ".XML";
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const std::string& name : {left, running, usersOwn, underWay, otherMachines, earlierShape}) {
        writeFile(f.out / name, "bytes");
        // This one keeps the time of its writing just now. It is expected to stay although its
        // process number is unused, so an ended process alone is not enough for removal.
        if (name != underWay) fs::last_write_time(f.out / name, twoDaysAgo);
    }
    Recorder recorder;
    ExportEngine engine(recorder.services());
    const auto result = runEngine(engine, f.input(), {f.whole("1", "A.mp4")}, f.approved, recorder);
    ASSERT_EQ(result.succeeded.size(), 1u);
    // Five of the six planted names and the new clip: the list is compared whole, so one file too
    // many removed or left would show.
    std::vector<std::string> expected{running, usersOwn, underWay, otherMachines, earlierShape, "A.mp4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(f.out), expected);
}

// Whether the output folder is still in place is asked before every row and before the manifest, each time off the
// window's thread: on a network share that stops answering, the question itself hangs.
TEST(ExportEngineTest, TheFolderCheckBeforeEachRowAndTheManifestIsMadeOffTheWindowsThread) {
    Fixture f;
    Recorder recorder;
    auto services = recorder.services();
    std::mutex lock;
    std::vector<bool> onWindowsThread;
    // The service may be called from another thread than the test's, hence the lock. It still
    // gives the folder's true answer, so the run goes on as usual.
    services.folderInPlace = [&](const OpenFolder& folder) {
        const std::lock_guard guard(lock);
        onWindowsThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return folder.reachable();
    };
    ExportEngine engine(services);
    const auto result = runEngine(engine, f.input(), {f.whole("1", "A.mp4"), f.sub("2", "B.mp4", 0.4, 1.2)},
                                  f.approved, recorder);
    EXPECT_EQ(result.succeeded.size(), 2u);
    // Three calls, one before each of the two rows and one before the manifest, and none of them
    // on the application's own thread.
    EXPECT_EQ(onWindowsThread, (std::vector<bool>{false, false, false}));
}
