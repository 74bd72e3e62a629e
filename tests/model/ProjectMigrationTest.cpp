#include "model/ProjectMigration.h"

#include <gtest/gtest.h>
#include <boost/json.hpp>

using namespace dorvik;
namespace json = boost::json;

namespace {

json::object migrated(const std::string& input) {
    auto object = json::parse(input).as_object();
    ProjectMigration::migrate(object);
    return object;
}

// The keys every migration from version 1 adds at the top level.
constexpr auto topLevelV1 = R"("derivatives":[],"logFormatBackfillCompleted":null,"schemaVersion":10)";
constexpr auto clipKeysV7 =
    R"("transcriptPath":null,"manualRotationDegrees":null,"hasSpeech":null,"autoTranscribeOnImport":null,)"
    R"("colorAdjustment":null,"detectedLogFormat":null,"detectedLogConfidence":null,"logSuggestionDismissed":null)";

}  // namespace

TEST(ProjectMigration, BringsEveryOlderVersionToTen) {
    struct Case {
        const char* name;
        std::string input, output;
    };
    const std::string v1Subclips =
        R"({"videos":[{"subclips":[{"inSeconds":5.0},{"inSeconds":2},{"inSeconds":5.0},{"inSeconds":1.0}]}]})";
    const Case cases[] = {
        {"no version, nothing else", "{}", std::string("{") + topLevelV1 + "}"},
        {"creation index by in point, ties in array order", v1Subclips,
         std::string(R"({"videos":[{"subclips":[)") +
             R"({"inSeconds":5.0,"creationIndex":3,"rating":0,"favorite":false},)" +
             R"({"inSeconds":2,"creationIndex":2,"rating":0,"favorite":false},)" +
             R"({"inSeconds":5.0,"creationIndex":4,"rating":0,"favorite":false},)" +
             R"({"inSeconds":1.0,"creationIndex":1,"rating":0,"favorite":false}],)" + clipKeysV7 + "}]," + topLevelV1 +
             "}"},
        {"a missing or non-numeric in point sorts as 0",
         R"({"schemaVersion":1,"videos":[{"subclips":[{"inSeconds":3},{},{"inSeconds":"9"},{"inSeconds":0}]}]})",
         std::string(R"({"schemaVersion":10,"videos":[{"subclips":[)") +
             R"({"inSeconds":3,"creationIndex":4,"rating":0,"favorite":false},)" +
             R"({"creationIndex":1,"rating":0,"favorite":false},)" +
             R"({"inSeconds":"9","creationIndex":2,"rating":0,"favorite":false},)" +
             R"({"inSeconds":0,"creationIndex":3,"rating":0,"favorite":false}],)" + clipKeysV7 +
             R"(}],"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"present creation indexes keep their value and their place",
         R"({"videos":[{"subclips":[{"inSeconds":2,"creationIndex":7},{"inSeconds":9},{"inSeconds":1}]}],"schemaVersion":1.0})",
         std::string(R"({"videos":[{"subclips":[)") +
             R"({"inSeconds":2,"creationIndex":7,"rating":0,"favorite":false},)" +
             R"({"inSeconds":9,"creationIndex":3,"rating":0,"favorite":false},)" +
             R"({"inSeconds":1,"creationIndex":1,"rating":0,"favorite":false}],)" + clipKeysV7 +
             R"(}],"schemaVersion":10,"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"export batch counts, cancelled kept",
         R"({"schemaVersion":2,"exportBatches":[{"cancelled":true},{"failedCount":3}]})",
         R"({"schemaVersion":10,"exportBatches":[)"
         R"({"cancelled":true,"succeededCount":0,"failedCount":0,"cancelledCount":0},)"
         R"({"failedCount":3,"succeededCount":0,"cancelledCount":0,"cancelled":false}],)"
         R"("derivatives":[],"logFormatBackfillCompleted":null})"},
        {"a null is a present key and stays",
         R"({"schemaVersion":4,"videos":[{"transcriptPath":"t.json","subclips":[{"favorite":null}]}]})",
         std::string(R"({"schemaVersion":10,"videos":[{"transcriptPath":"t.json","subclips":[{"favorite":null}],)") +
             R"("manualRotationDegrees":null,"hasSpeech":null,"autoTranscribeOnImport":null,)" +
             R"("colorAdjustment":null,"detectedLogFormat":null,"detectedLogConfidence":null,)" +
             R"("logSuggestionDismissed":null}],"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"versions 5 and 6 start at the clip keys", R"({"schemaVersion":5,"videos":[{"subclips":[{}]}]})",
         std::string(R"({"schemaVersion":10,"videos":[{"subclips":[{}],)") + clipKeysV7 +
             R"(}],"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"version 6 too", R"({"schemaVersion":6,"derivatives":[1]})",
         R"({"schemaVersion":10,"derivatives":[1],"logFormatBackfillCompleted":null})"},
        {"version 7 without clips", R"({"schemaVersion":7})",
         R"({"schemaVersion":10,"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"version 8", R"({"schemaVersion":8,"videos":[{}]})",
         R"({"schemaVersion":10,"videos":[{"hasSpeech":null,"autoTranscribeOnImport":null,"colorAdjustment":null,)"
         R"("detectedLogFormat":null,"detectedLogConfidence":null,"logSuggestionDismissed":null}],)"
         R"("logFormatBackfillCompleted":null})"},
        {"version 9", R"({"schemaVersion":9,"videos":[{"hasSpeech":true}]})",
         R"({"schemaVersion":10,"videos":[{"hasSpeech":true,"colorAdjustment":null,"detectedLogFormat":null,)"
         R"("detectedLogConfidence":null,"logSuggestionDismissed":null}],"logFormatBackfillCompleted":null})"},
        {"version 10 only rewrites the version", R"({"schemaVersion":10.0,"videos":[{"subclips":[{}]}]})",
         R"({"schemaVersion":10,"videos":[{"subclips":[{}]}]})"},
        {"clips behind a non-object element are left alone", R"({"schemaVersion":"10","videos":[{"subclips":[]},7]})",
         R"({"schemaVersion":10,"videos":[{"subclips":[]},7],"derivatives":[],"logFormatBackfillCompleted":null})"},
        {"subclips behind a non-object element are left alone",
         R"({"schemaVersion":-3,"videos":[{"subclips":[{},null]},{"subclips":{}}]})",
         std::string(R"({"schemaVersion":10,"videos":[{"subclips":[{},null],)") + clipKeysV7 + R"(},{"subclips":{},)" +
             clipKeysV7 + R"(}],"derivatives":[],"logFormatBackfillCompleted":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::serialize(migrated(c.input)), json::serialize(json::parse(c.output))) << c.name;
}

TEST(ProjectMigration, VersionIsAWholeNumberElseOne) {
    struct Case {
        const char* json;
        std::int64_t version;
    };
    const Case cases[] = {
        {R"({})", 1},
        {R"({"schemaVersion":null})", 1},
        {R"({"schemaVersion":"10"})", 1},
        {R"({"schemaVersion":1.5})", 1},
        {R"({"schemaVersion":-3})", 1},
        {R"({"schemaVersion":0})", 1},
        {R"({"schemaVersion":[10]})", 1},
        {R"({"schemaVersion":7})", 7},
        {R"({"schemaVersion":10.0})", 10},
        {R"({"schemaVersion":11})", 11},
        {R"({"schemaVersion":1e3})", 1000},
        {R"({"schemaVersion":9223372036854775807})", 9223372036854775807},
        {R"({"schemaVersion":18446744073709551615})", 1},  // does not fit a signed 64-bit integer
        {R"({"schemaVersion":1e300})", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectMigration::declaredVersion(json::parse(c.json).as_object()), c.version) << c.json;
}

TEST(ProjectMigration, NewerVersionIsRefusedAndNothingChanges) {
    const std::string input = R"({"schemaVersion":11,"videos":[{"subclips":[{}]}]})";
    auto object = json::parse(input).as_object();
    try {
        ProjectMigration::migrate(object);
        FAIL();
    } catch (const ProjectMigration::MigrationError& e) {
        EXPECT_EQ(e.version(), 11);
        EXPECT_STREQ(e.what(),
                     "Project file uses schema version 11, which is newer than this build of Quivane Dorvik (10) "
                     "supports. Update Quivane Dorvik to open this file.");
    }
    EXPECT_EQ(json::serialize(object), json::serialize(json::parse(input)));
}

TEST(ProjectMigration, MigratingTwiceChangesNothingMore) {
    auto once = migrated(R"({"videos":[{"subclips":[{"inSeconds":4},{"inSeconds":1}]}],"exportBatches":[{}]})");
    auto twice = once;
    ProjectMigration::migrate(twice);
    EXPECT_EQ(json::serialize(once), json::serialize(twice));
}
