#include "model/ProjectValidation.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace dorvik;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

VideoItem clip(const std::string& id, std::size_t subclips = 0) { return test::smallClip(id, subclips); }
Project project(std::size_t clips = 1, std::size_t subclipsEach = 0) { return test::smallProject(clips, subclipsEach); }

// The error text a check gives, or "" when it passes.
std::string failureOf(const std::function<void()>& check) {
    try {
        check();
    } catch (const ProjectValidationError& e) {
        return e.what();
    }
    return "";
}

Subclip subclip(const std::string& id, const std::string& sourceVideoId, double in, double out, int64_t rating,
                int64_t creationIndex) {
    Subclip s;
    s.id = id, s.sourceVideoId = sourceVideoId, s.inSeconds = in, s.outSeconds = out, s.rating = rating;
    s.creationIndex = creationIndex;
    return s;
}

std::string limitFailure(const Project& p, const ProjectLimits& limits = {}) {
    return failureOf([&] { validateResourceLimits(p, limits); });
}

// The required limits scaled down, so that checks at a limit run on small projects.
constexpr ProjectLimits smallLimits{.maxVideos = 50,
                                    .maxRootFolders = 20,
                                    .maxExportBatches = 100,
                                    .maxDerivatives = 300,
                                    .maxSubclipsPerClip = 20,
                                    .maxSubclipsTotal = 300,
                                    .maxTagsPerClip = 20,
                                    .maxStringBytes = 200,
                                    .maxMapValues = 100};
std::string identifierFailure(const Project& p) { return failureOf([&] { validateIdentifiers(p); }); }

JSONObject scalars(std::size_t count) {
    JSONObject map;
    for (std::size_t i = 0; i < count; ++i) map.emplace("k" + std::to_string(i), JSONValue(int64_t(i)));
    return map;
}

}  // namespace

TEST(ProjectLimits, DefaultsAreTheRequiredNumbers) {
    const ProjectLimits limits;
    EXPECT_EQ(limits.maxVideos, 50000u);
    EXPECT_EQ(limits.maxRootFolders, 20000u);
    EXPECT_EQ(limits.maxExportBatches, 100000u);
    EXPECT_EQ(limits.maxDerivatives, 300000u);
    EXPECT_EQ(limits.maxSubclipsPerClip, 20000u);
    EXPECT_EQ(limits.maxSubclipsTotal, 300000u);
    EXPECT_EQ(limits.maxTagsPerClip, 2000u);
    EXPECT_EQ(limits.maxStringBytes, 200000u);
    EXPECT_EQ(limits.maxMapValues, 100000u);
}

TEST(ProjectLimits, CountsPassAtTheLimitAndFailOneAbove) {
    struct Case {
        const char* name;
        std::function<void(Project&, std::size_t)> grow;
        std::size_t limit;
        std::string detail;
    };
    const Case cases[] = {
        {"videos", [](Project& p, std::size_t n) { p = project(n); }, 50, "more than 50 videos"},
        {"root folders", [](Project& p, std::size_t n) { p.rootFolders.assign(n, "/footage"); }, 20,
         "too many root folders"},
        {"export batches", [](Project& p, std::size_t n) { p.exportBatches.resize(n); }, 100,
         "too many export batches"},
        {"derivatives", [](Project& p, std::size_t n) { p.derivatives.resize(n); }, 300, "too many derivatives"},
        {"subclips of one clip", [](Project& p, std::size_t n) { p.videos.set(0, clip("c0", n)); }, 20,
         "a clip has too many subclips"},
        {"subclips in all",
         [](Project& p, std::size_t n) {
             p = project(15, 20);
             p.videos.push_back(clip("c15", n - 15 * 20));
         },
         300, "more than 300 subclips total"},
        {"tags", [](Project& p, std::size_t n) { p.videos.edit(0, [&](VideoItem& c) { c.tags.assign(n, "b-roll"); }); },
         20, "a clip has too many tags"},
    };
    for (const auto& c : cases) {
        Project p = project();
        c.grow(p, c.limit);
        EXPECT_EQ(limitFailure(p, smallLimits), "") << c.name;
        c.grow(p, c.limit + 1);
        EXPECT_EQ(limitFailure(p, smallLimits), "exceeds a resource limit (" + c.detail + ")") << c.name;
    }
}

TEST(ProjectLimits, StringsAreMeasuredInUtf8BytesWithTheirLabels) {
    const std::string atLimit(200000, 'x');
    const std::string over(200001, 'x');
    const std::string twoByte = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "\xC3\xA9";  // é: 200000 bytes
        return s;
    }();
    struct Case { const char* label; std::function<void(Project&, const std::string&)> put; };
    const auto onClip = [](auto member) {
        return [member](Project& p, const std::string& s) { p.videos.edit(0, [&](VideoItem& c) { c.*member = s; }); };
    };
    const Case cases[] = {
        {"id", [](Project& p, const std::string& s) { p.id = s; }},
        {"project name", [](Project& p, const std::string& s) { p.name = s; }},
        {"project filePath", [](Project& p, const std::string& s) { p.filePath = s; }},
        {"projectName", [](Project& p, const std::string& s) { p.projectName = s; }},
        {"project notes", [](Project& p, const std::string& s) { p.notes = s; }},
        {"location", [](Project& p, const std::string& s) { p.location = s; }},
        {"root folder", [](Project& p, const std::string& s) { p.rootFolders = {"/a", s}; }},
        {"fileName", onClip(&VideoItem::fileName)},
        {"sourcePath", onClip(&VideoItem::sourcePath)},
        {"originalSourcePath", onClip(&VideoItem::originalSourcePath)},
        {"proxyPath", onClip(&VideoItem::proxyPath)},
        {"contentHash", onClip(&VideoItem::contentHash)},
        {"clip notes", onClip(&VideoItem::notes)},
        {"tag", [](Project& p, const std::string& s) { p.videos.edit(0, [&](VideoItem& c) { c.tags = {"a", s}; }); }},
        {"subclip label",
         [](Project& p, const std::string& s) { p.videos.set(0, clip("c0", 2)), p.videos.edit(0, [&](VideoItem& c) { c.subclips[1].label = s; }); }},
        {"subclip notes",
         [](Project& p, const std::string& s) { p.videos.set(0, clip("c0", 1)), p.videos.edit(0, [&](VideoItem& c) { c.subclips[0].notes = s; }); }},
        {"derivative outputPath", [](Project& p, const std::string& s) { p.derivatives.resize(1), p.derivatives[0].outputPath = s; }},
        {"cameraMetadata key",
         [](Project& p, const std::string& s) { p.videos.edit(0, [&](VideoItem& c) { c.cameraMetadata = JSONObject{{s, 1}}; }); }},
        {"cameraMetadata value",
         [](Project& p, const std::string& s) {
             p.videos.edit(0, [&](VideoItem& c) { c.cameraMetadata = JSONObject{{"a", JSONValue::Array{JSONValue(s)}}}; });
         }},
        {"derivative parameters key",
         [](Project& p, const std::string& s) {
             p.derivatives.resize(1);
             p.derivatives[0].parameters = {{"a", JSONObject{{s, true}}}};
         }},
    };
    for (const auto& c : cases) {
        for (const auto* passing : {&atLimit, &twoByte}) {
            Project p = project();
            c.put(p, *passing);
            EXPECT_EQ(limitFailure(p), "") << c.label;
        }
        Project p = project();
        c.put(p, over);
        EXPECT_EQ(limitFailure(p), std::string("exceeds a resource limit (") + c.label + " string over 200000 bytes)");
    }
}

TEST(ProjectLimits, OpenEndedMapsCountEveryValueAtEveryDepth) {
    const auto withMetadata = [](JSONObject map) {
        Project p = project();
        p.videos.edit(0, [&](VideoItem& c) { c.cameraMetadata = std::move(map); });
        return p;
    };
    const auto failure = [](const Project& p) { return limitFailure(p, smallLimits); };
    const std::string cameraOver = "exceeds a resource limit (cameraMetadata has more than 100 entries)";
    EXPECT_EQ(failure(withMetadata(scalars(100))), "");
    EXPECT_EQ(failure(withMetadata(scalars(101))), cameraOver);
    // the array itself is one value
    EXPECT_EQ(failure(withMetadata({{"list", JSONValue::Array(99, JSONValue(1))}})), "");
    EXPECT_EQ(failure(withMetadata({{"list", JSONValue::Array(100, JSONValue(1))}})), cameraOver);
    EXPECT_EQ(failure(withMetadata({{"nested", JSONObject{{"inner", JSONValue::Array(98, nullptr)}}}})), "");
    EXPECT_EQ(failure(withMetadata({{"nested", JSONObject{{"inner", JSONValue::Array(99, nullptr)}}}})), cameraOver);

    // each derivative has its own budget
    Project p = project();
    p.derivatives.resize(2);
    p.derivatives[0].parameters = scalars(100);
    p.derivatives[1].parameters = scalars(100);
    EXPECT_EQ(failure(p), "");
    p.derivatives[1].parameters.emplace("one more", JSONValue(true));
    EXPECT_EQ(failure(p), "exceeds a resource limit (derivative parameters has more than 100 entries)");
}

TEST(ProjectLimits, ReportsTheFirstExcessInOrder) {
    Project p = project(51);
    p.rootFolders.assign(21, "/");
    p.name = std::string(201, 'x');
    EXPECT_EQ(limitFailure(p, smallLimits), "exceeds a resource limit (more than 50 videos)");
    p.videos.erase(0);
    EXPECT_EQ(limitFailure(p, smallLimits), "exceeds a resource limit (too many root folders)");
    p.rootFolders.clear();
    EXPECT_EQ(limitFailure(p, smallLimits), "exceeds a resource limit (project name string over 200 bytes)");
}

TEST(ProjectIdentifiers, MustBeSafeShortAndUniqueAcrossClipsAndSubclips) {
    struct Case { const char* name; std::function<void(Project&)> change; std::string failure; };
    const std::string id128(128, 'a');
    const std::string id129(129, 'a');
    const std::string longUnsafe = std::string(70, 'b') + "/x";
    const Case cases[] = {
        {"plain", [](Project&) {}, ""},
        {"128 bytes", [&](Project& p) { p.videos.set(0, clip(id128)); }, ""},
        {"129 bytes", [&](Project& p) { p.videos.set(0, clip(id129)); },
         "contains an unsafe clip/subclip id (" + std::string(64, 'a') + ")"},
        {"dot", [](Project& p) { p.videos.set(0, clip(".")); }, "contains an unsafe clip/subclip id (.)"},
        {"dot dot", [](Project& p) { p.videos.set(0, clip("..")); }, "contains an unsafe clip/subclip id (..)"},
        {"slash", [&](Project& p) { p.videos.set(0, clip(longUnsafe)); },
         "contains an unsafe clip/subclip id (" + std::string(64, 'b') + ")"},
        {"backslash", [](Project& p) { p.videos.set(0, clip("a\\b")); }, "contains an unsafe clip/subclip id (a\\b)"},
        // control bytes are shown escaped, so the message goes on past a NUL
        {"NUL", [](Project& p) { p.videos.set(0, clip(std::string("a\0b", 3))); },
         "contains an unsafe clip/subclip id (a\\u0000b)"},
        {"escape, line feed and DEL with a slash", [](Project& p) { p.videos.set(0, clip("\x1b\n/\x7f")); },
         "contains an unsafe clip/subclip id (\\u001B\\u000A/\\u007F)"},
        {"duplicate with a tab", [](Project& p) { p.videos.set(0, clip("t\t", 1)), p.videos.push_back(clip("t\t")); },
         "contains a duplicate clip/subclip id (t\\u0009)"},
        {"empty", [](Project& p) { p.videos.set(0, clip("")); }, "contains an unsafe clip/subclip id ()"},
        {"unsafe subclip",
         [](Project& p) { p.videos.edit(0, [](VideoItem& c) { c.subclips.resize(1), c.subclips[0].id = ".."; }); },
         "contains an unsafe clip/subclip id (..)"},
        {"duplicate clip", [](Project& p) { p.videos.push_back(clip("c0")); }, "contains a duplicate clip/subclip id (c0)"},
        {"subclip named like its clip",
         [](Project& p) { p.videos.edit(0, [](VideoItem& c) { c.subclips.resize(1), c.subclips[0].id = "c0"; }); },
         "contains a duplicate clip/subclip id (c0)"},
        {"subclip named like a later clip",
         [](Project& p) {
             p.videos.edit(0, [](VideoItem& c) { c.subclips.resize(1), c.subclips[0].id = "later"; });
             p.videos.push_back(clip("later"));
         },
         "contains a duplicate clip/subclip id (later)"},
        {"subclips of two clips", [](Project& p) {
             p.videos.set(0, clip("a", 1));
             VideoItem b = clip("b", 1);
             b.subclips[0].id = "a-s0";
             p.videos.push_back(b);
         },
         "contains a duplicate clip/subclip id (a-s0)"},
        {"project, batch and derivative ids are not examined",
         [](Project& p) {
             p.id = "/";
             p.exportBatches.resize(2);
             p.derivatives.resize(1);
             p.derivatives[0].id = "c0";
         },
         ""},
    };
    for (const auto& c : cases) {
        Project p = project();
        c.change(p);
        EXPECT_EQ(identifierFailure(p), c.failure) << c.name;
    }
}

TEST(ProjectIdentifiers, QuotesSixtyFourCharactersNotBytes) {
    std::string id;
    for (int i = 0; i < 70; ++i) id += "\xC3\xA9";  // 140 bytes: too long
    Project p = project();
    p.videos.set(0, clip(id));
    std::string quoted;
    for (int i = 0; i < 64; ++i) quoted += "\xC3\xA9";
    EXPECT_EQ(identifierFailure(p), "contains an unsafe clip/subclip id (" + quoted + ")");
}

TEST(ProjectRepairs, ClampsOrDropsOutOfRangeValues) {
    struct Case { const char* name; std::function<void(VideoItem&)> damage, expect; };
    const Case cases[] = {
        {"duration NaN", [](VideoItem& c) { c.durationSeconds = kNaN; }, [](VideoItem& c) { c.durationSeconds = 0; }},
        {"duration negative", [](VideoItem& c) { c.durationSeconds = -5; }, [](VideoItem& c) { c.durationSeconds = 0; }},
        {"duration infinite", [](VideoItem& c) { c.durationSeconds = kInf; }, [](VideoItem& c) { c.durationSeconds = 0; }},
        {"duration too long", [](VideoItem& c) { c.durationSeconds = 2e7; }, [](VideoItem& c) { c.durationSeconds = 1e7; }},
        {"rotation snapped", [](VideoItem& c) { c.manualRotationDegrees = 100; }, [](VideoItem& c) { c.manualRotationDegrees = 90; }},
        {"confidence NaN", [](VideoItem& c) { c.detectedLogConfidence = kNaN; }, [](VideoItem& c) { c.detectedLogConfidence.reset(); }},
        {"confidence high", [](VideoItem& c) { c.detectedLogConfidence = 1.5; }, [](VideoItem& c) { c.detectedLogConfidence = 1.0; }},
        {"confidence low", [](VideoItem& c) { c.detectedLogConfidence = -1; }, [](VideoItem& c) { c.detectedLogConfidence = 0.0; }},
        {"width 0", [](VideoItem& c) { c.width = 0; }, [](VideoItem& c) { c.width.reset(); }},
        {"height 100001", [](VideoItem& c) { c.height = 100001; }, [](VideoItem& c) { c.height.reset(); }},
        {"fps 0", [](VideoItem& c) { c.fps = 0; }, [](VideoItem& c) { c.fps.reset(); }},
        {"fps 1000.5", [](VideoItem& c) { c.fps = 1000.5; }, [](VideoItem& c) { c.fps.reset(); }},
        {"fps NaN", [](VideoItem& c) { c.fps = kNaN; }, [](VideoItem& c) { c.fps.reset(); }},
        {"size negative", [](VideoItem& c) { c.fileSizeBytes = -1; }, [](VideoItem& c) { c.fileSizeBytes.reset(); }},
        {"bit rate negative", [](VideoItem& c) { c.bitRateBps = -1; }, [](VideoItem& c) { c.bitRateBps.reset(); }},
        {"bit rate too high", [](VideoItem& c) { c.bitRateBps = 10'000'000'001; }, [](VideoItem& c) { c.bitRateBps.reset(); }},
        {"rating 7", [](VideoItem& c) { c.rating = 7; }, [](VideoItem& c) { c.rating = 5; }},
        {"rating -2", [](VideoItem& c) { c.rating = -2; }, [](VideoItem& c) { c.rating = 0; }},
        {"absolute thumbnail", [](VideoItem& c) { c.thumbnailPath = "/etc/passwd"; }, [](VideoItem& c) { c.thumbnailPath.reset(); }},
        {"dot-dot filmstrip", [](VideoItem& c) { c.filmstripPath = "a/../../x"; }, [](VideoItem& c) { c.filmstripPath.reset(); }},
        {"doubled slash", [](VideoItem& c) { c.transcriptPath = "transcripts//x.json"; }, [](VideoItem& c) { c.transcriptPath.reset(); }},
        {"trailing slash", [](VideoItem& c) { c.thumbnailPath = "thumbnails/"; }, [](VideoItem& c) { c.thumbnailPath.reset(); }},
        {"grade", [](VideoItem& c) {
             ColorAdjustment g;
             g.lutIntensity = kNaN, g.exposure = 250, g.contrast = -kInf, g.saturation = kNaN, g.temperature = -101, g.tint = 3;
             g.shadows = 2, g.midtones = kNaN, g.highlights = -0.5;
             c.colorAdjustment = g;
         },
         [](VideoItem& c) {
             ColorAdjustment g;
             g.lutIntensity = 1, g.exposure = 100, g.contrast = 0, g.saturation = 0, g.temperature = -100, g.tint = 3;
             g.shadows = 1, g.midtones = 0, g.highlights = -0.5;
             c.colorAdjustment = g;
         }},
        {"LUT intensity 1.5", [](VideoItem& c) { c.colorAdjustment = ColorAdjustment{}, c.colorAdjustment->lutIntensity = 1.5; },
         [](VideoItem& c) { c.colorAdjustment = ColorAdjustment{}, c.colorAdjustment->lutIntensity = 1; }},
        {"subclip", [](VideoItem& c) {
             c.subclips.resize(2);
             c.subclips[0] = subclip("s0", "other", kNaN, 3e7, 9, std::numeric_limits<int64_t>::max());
             c.subclips[1] = subclip("s1", "c0", 8, 2, -1, -4);
         },
         [](VideoItem& c) {
             c.subclips.resize(2);
             c.subclips[0] = subclip("s0", "c0", 0, 1e7, 5, std::numeric_limits<int64_t>::max() - 1);
             // an in point after the out point stays
             c.subclips[1] = subclip("s1", "c0", 8, 2, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        Project damaged = project();
        damaged.videos.edit(0, c.damage);
        Project expected = project();
        expected.videos.edit(0, c.expect);
        sanitizeDecodedValues(damaged);
        EXPECT_TRUE(damaged == expected) << c.name;
    }
}

TEST(ProjectRepairs, KeepsValuesInRangeAndLeavesSoundClipsShared) {
    Project p = project(3);
    p.videos.edit(1, [](VideoItem& c) {
        c.fps = 1000, c.width = 100000, c.height = 1, c.bitRateBps = 10'000'000'000, c.fileSizeBytes = 0;
        c.durationSeconds = 1e7, c.rating = 5, c.detectedLogConfidence = 0.5, c.manualRotationDegrees = 270;
        c.thumbnailPath = "thumbnails/c1.jpg", c.hdPath = "/abs/hd.mov", c.proxyPath = "../p.mov";
    });
    const Project before = p;
    p.videos.edit(2, [](VideoItem& c) { c.rating = 6; });
    const Project snapshot = p;
    sanitizeDecodedValues(p);
    EXPECT_TRUE(p.videos[1] == before.videos[1]);
    EXPECT_EQ(p.videos.shared(0), snapshot.videos.shared(0));
    EXPECT_EQ(p.videos.shared(1), snapshot.videos.shared(1));
    EXPECT_NE(p.videos.shared(2), snapshot.videos.shared(2));
    EXPECT_EQ(p.videos[2].rating, 5);
    EXPECT_EQ(snapshot.videos[2].rating, 6);  // a copy sharing the clip is not changed
}
