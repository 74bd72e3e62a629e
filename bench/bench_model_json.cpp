// Encodes and decodes a generated 50,000-clip project to and from its JSON text, beside a plain Boost.JSON
// parse and serialise of the same bytes. Targets: decode within 2x the plain parse, encode within 2x the plain
// serialise.
#include "BenchTiming.h"
#include "model/JsonRead.h"
#include "model/Project.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace dorvik;

namespace {

// Builds the same project on every run: each value is a constant or derived from the clip's index,
// so timings of different runs refer to the same text. Moduli of the index decide which optional
// fields are filled, so the codec meets both present and absent values.
Project generateProject(int clipCount) {
    using namespace std::chrono;
    // Midnight UTC on a fixed day rather than the current time, which would change the text from
    // run to run.
    const Date t0 = Date{sys_days{year{2025} / 3 / 14}};
    Project p;
    p.id = "6F1C2E4A-0B9D-4C55-9E3A-7D2B1A0C9F11";
    p.name = "Benchmark";
    p.filePath = "/home/editor/Projects/Benchmark.qvdorvik";
    p.rootFolders = {"/media/editor/CARD_A", "/media/editor/CARD_B"};
    p.projectName = "Benchmark";
    p.shootDate = "2025-03-14";
    p.createdAt = t0;
    p.updatedAt = t0 + hours{5};
    p.videos.reserve(std::size_t(clipCount));
    for (int i = 0; i < clipCount; ++i) {
        // Counting from 100000 keeps the ids equally long up to index 899,999; clip 0 starts with
        // CLIP-100000.
        const std::string id = "CLIP-" + std::to_string(100000 + i) + "-4C55-9E3A-7D2B1A0C9F11";
        VideoItem c;
        c.id = id;
        c.fileName = "A001C" + std::to_string(i) + "_250314.MP4";
        c.parentFolder = "/media/editor/CARD_A/PRIVATE/M4ROOT/CLIP";
        c.sourcePath = c.parentFolder + "/" + c.fileName;
        c.durationSeconds = 12.345 + i % 97;
        c.width = 3840;
        c.height = 2160;
        c.fps = 23.976023976023978;
        c.codec = "avc1";
        c.audioCodec = "lpcm";
        c.fileSizeBytes = 1'234'567'890 + i;
        c.thumbnailPath = "thumbnails/" + id + ".jpg";
        // Either true or absent, never false: clips 0, 3, 6 and so on carry the value.
        c.hasSpeech = i % 3 == 0 ? std::optional(true) : std::nullopt;
        if (i % 2 == 0) {
            ColorAdjustment g;
            g.enabled = true;
            g.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
            g.exposure = 0.35;
            g.contrast = 0.1;
            g.saturation = -0.05;
            g.temperature = 3.5;
            g.midtones = 0.02;
            c.colorAdjustment = g;
        }
        c.detectedLogFormat = DetectedLogFormat::sonySLog3;
        c.detectedLogConfidence = 0.87;
        c.bitRateBps = 100'000'000;
        // Ratings cycle through 0 to 5. Clip 0 gets 0 and so stays unreviewed with no review date;
        // clip 1 gets 1 and is reviewed one second after t0.
        c.rating = i % 6;
        c.favorite = i % 7 == 0;
        c.selectedForExport = i % 4 == 0;
        c.reviewed = c.rating > 0;
        if (c.reviewed) c.reviewedAt = t0 + seconds{i};
        c.tags = {"interview", "day-1"};
        if (i % 5 == 0) c.tags.push_back("b-roll");
        // The takes run from 1.5 to 4.25 s and from 5.5 to 8.25 s, both inside the shortest clip
        // of 12.345 s.
        for (int s = 0; s < 2; ++s) {
            Subclip sc;
            sc.id = id + "-S" + std::to_string(s);
            sc.sourceVideoId = id;
            sc.label = "Take " + std::to_string(s + 1);
            sc.inSeconds = 1.5 + s * 4;
            sc.outSeconds = 4.25 + s * 4;
            sc.rating = 3;
            sc.createdAt = t0 + seconds{i + s};
            sc.creationIndex = s + 1;
            c.subclips.push_back(sc);
        }
        c.sidecarPath = c.parentFolder + "/A001C" + std::to_string(i) + "M01.XML";
        c.sidecarType = SidecarType::xml;
        // Free-form metadata that mixes strings, an integer, a fraction and a nested object, so
        // the generic JSON values are exercised beside the typed fields.
        c.cameraMetadata = JSONObject{{"deviceModel", "ILME-FX6"},
                                      {"captureGamma", "s-log3-cine"},
                                      {"iso", 800},
                                      {"shutter", 0.02},
                                      {"lens", JSONObject{{"focal", 35}, {"model", "FE 35mm F1.4 GM"}}}};
        c.contentHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
        c.createdAt = t0 + seconds{i};
        c.updatedAt = c.createdAt;
        // The clip is moved from here, so nothing may read it afterwards in this pass.
        p.videos.push_back(std::move(c));
    }
    return p;
}

// Uses the steady clock, which adjustments of the system time cannot move backwards.
double millisecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int clips = argc > 1 ? std::atoi(argv[1]) : 50'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const Project project = generateProject(clips);
    // Encoded once, before the clock starts; both decoders then read these same bytes.
    const std::string text = encodeProjectJson(project);
    std::printf("project: %d clips, %.1f MiB of JSON\n", clips, double(text.size()) / (1024.0 * 1024.0));

    // Collects a size from every result and is printed at the end, so the optimiser cannot discard
    // the measured work as unused.
    std::size_t sink = 0;
    // Parsed ahead of the rounds so that the plain serialise timing holds no parsing.
    const boost::json::value parsed = boost::json::parse(text);
    // Rounds interleave the four measurements so that each pair sees the same machine load; best of each.
    double ourEncode = 1e300, ourDecode = 1e300, plainParse = 1e300, plainSerialise = 1e300;
    for (int round = 0; round < runs; ++round) {
        // Each result is a temporary that dies inside the timed lambda, so freeing it counts
        // towards the time, for our codec and for the plain one alike.
        ourDecode = std::min(ourDecode, millisecondsOf([&] { sink += decodeJsonText<Project>(text).videos.size(); }));
        plainParse = std::min(plainParse, millisecondsOf([&] { sink += boost::json::parse(text).as_object().size(); }));
        ourEncode = std::min(ourEncode, millisecondsOf([&] { sink += encodeProjectJson(project).size(); }));
        plainSerialise =
            std::min(plainSerialise, millisecondsOf([&] { sink += boost::json::serialize(parsed).size(); }));
    }

    bench::Targets targets;
    // Speed means nothing if data is lost: the decoded project must equal the generated one,
    // otherwise the program ends here without printing times or checking ratios.
    if (!targets.require("the project survives the round trip", decodeJsonText<Project>(text) == project))
        return targets.status();
    std::printf("decode: ours %.1f ms, plain Boost.JSON parse %.1f ms\n", ourDecode, plainParse);
    std::printf("encode: ours %.1f ms, plain Boost.JSON serialise %.1f ms\n", ourEncode, plainSerialise);
    std::printf("(checksum %zu)\n", sink);
    // Ratios of the best times, so the limit depends less on the machine's speed: 300 ms against
    // 200 ms gives 1.5, within the limit of 2.
    targets.atMost("decode / plain parse", ourDecode / plainParse, 2, "x");
    targets.atMost("encode / plain serialise", ourEncode / plainSerialise, 2, "x");
    return targets.status();
}
