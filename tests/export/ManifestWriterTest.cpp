/*
 * Checks the JSON manifest of an export batch, both as the text that encode() returns and as the
 * file that write() puts into the output folder. Small helpers build a batch and its rows, and
 * most tests parse the text back and compare values. One test compares the text itself, which
 * fixes key order, spacing and escaping. Failures arrive as a WriteError, whose kind and message
 * are checked where they matter.
 */
#include "export/ManifestWriter.h"

#include "support/Await.h"
#include "support/TempFiles.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace dorvik;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// All values are fixed, including the id and the completion time, so the encoded text can be
// compared literally. The default mode asks for no HD output, which keeps HD keys out of the rows.
ExportBatchInput batch(OutputMode outputMode = OutputMode::primaryOnly) {
    ExportBatchInput input;
    input.batch.id = "5F1C2A9E-0B7D-4C3E-9A21-7D7E3B1C0F42";
    input.batch.outputFolder = "/media/out/Day 1";
    input.batch.mode = ExportBatch::Mode::accurateTranscode;
    input.batch.outputMode = outputMode;
    input.batch.completedAt = Date(1741064767089ms);  // 2025-03-04T05:06:07.089Z
    input.batch.subclipHandleSeconds = 1.5;
    input.batch.includeWholeVideoSelects = true;
    input.batch.includeSubclipSelects = false;
    return input;
}

// The subclip id stays unset, which the manifest shows as null.
ExportRowOutcome outcome(const std::string& id) {
    ExportRowOutcome row;
    row.rowId = "whole:" + id;
    row.parentVideoId = id;
    row.destinationPath = "/media/out/" + id + ".mov";
    return row;
}

// The error text goes with the flag, and no HD path is planned unless a test sets one.
ExportRowFailure failure(const std::string& id, bool cancelled) {
    return {.rowId = "sub:" + id + ":s",
            .parentVideoId = id,
            .subclipId = "s",
            .destinationPath = "/media/out/" + id + ".mp4",
            .error = cancelled ? "Cancelled" : "Refused " + id,
            .cancelled = cancelled,
            .hdDestinationPath = std::nullopt};
}

// Parsing also proves that the text is valid JSON, since json::parse throws otherwise.
json::object manifest(const ExportBatchInput& input, const std::vector<ExportRowOutcome>& succeeded,
                      const std::vector<ExportRowFailure>& failed) {
    return json::parse(ManifestWriter::encode(input, succeeded, failed)).as_object();
}

// Copies the keys into strings, so the result stays valid after the object, often a temporary, is
// gone.
std::vector<std::string> keysOf(const json::object& o) {
    std::vector<std::string> keys;
    for (const auto& member : o) keys.emplace_back(member.key());
    return keys;
}

}  // namespace

// Besides the sorted keys and escaped slashes, this fixes the two-space indent, the space before
// each colon and the final line break. An unset base name is left out altogether, while an unset
// namingOptionsError is written as null.
TEST(ManifestWriter, AnEmptyBatchIsWrittenSortedWithEscapedSlashes) {
    EXPECT_EQ(ManifestWriter::encode(batch(), {}, {}),
              R"({
  "cancelled" : false,
  "cancelledCount" : 0,
  "completedAt" : "2025-03-04T05:06:07.089Z",
  "failedCount" : 0,
  "id" : "5F1C2A9E-0B7D-4C3E-9A21-7D7E3B1C0F42",
  "includeSubclipSelects" : false,
  "includeWholeVideoSelects" : true,
  "mode" : "accurate-transcode",
  "namingOptions" : {
    "includeOriginalFileNumber" : false,
    "includeOriginalFilename" : true,
    "includeSelectType" : false,
    "includeShootDate" : false,
    "includeSubclipLabel" : true,
    "keepOriginalForWholeVideos" : true,
    "numberingMode" : "off"
  },
  "namingOptionsError" : null,
  "outputFolder" : "\/media\/out\/Day 1",
  "outputMode" : "primary-only",
  "rows" : [],
  "subclipHandleSeconds" : 1.5,
  "succeededCount" : 0
}
)");
}

TEST(ManifestWriter, RowsAndCounts) {
    ExportBatchInput input = batch();
    // The slash must survive: the manifest records the option as entered, not as it would look in
    // a file name.
    input.batch.namingOptions.baseName = "Ep/01";
    input.batch.namingOptions.numberingMode = ExportNamingOptions::NumberingMode::originalFileNumber;
    const json::object m = manifest(input, {outcome("A"), outcome("B")}, {failure("C", false), failure("D", true)});
    // The failure list holds two rows, but the cancelled one is counted apart: 2 succeeded, 1
    // failed, 1 cancelled.
    EXPECT_EQ(m.at("succeededCount"), 2);
    EXPECT_EQ(m.at("failedCount"), 1);
    EXPECT_EQ(m.at("cancelledCount"), 1);
    EXPECT_EQ(m.at("cancelled"), true);
    EXPECT_EQ(m.at("namingOptions").at("baseName"), "Ep/01");
    EXPECT_EQ(m.at("namingOptions").at("numberingMode"), "original-file-number");

    // Succeeded rows first, then failed and cancelled ones, each in the order given.
    const json::array& rows = m.at("rows").as_array();
    // Stops the test here on a wrong size, because the lines below index up to row 3.
    ASSERT_EQ(rows.size(), 4u);
    // Boost.JSON compares objects without regard to member order, so this checks the set of keys
    // and their values. A succeeded row has no "error" key.
    EXPECT_EQ(rows[0].as_object(), (json::object{{"destinationPath", "/media/out/A.mov"},
                                                 {"parentVideoId", "A"},
                                                 {"rowId", "whole:A"},
                                                 {"status", "succeeded"},
                                                 {"subclipId", nullptr}}));
    EXPECT_EQ(rows[1].at("rowId"), "whole:B");
    EXPECT_EQ(rows[2].as_object(), (json::object{{"destinationPath", "/media/out/C.mp4"},
                                                 {"error", "Refused C"},
                                                 {"parentVideoId", "C"},
                                                 {"rowId", "sub:C:s"},
                                                 {"status", "failed"},
                                                 {"subclipId", "s"}}));
    EXPECT_EQ(rows[3].at("status"), "cancelled");
    EXPECT_EQ(rows[3].at("error"), "Cancelled");
}

// With both outputs asked for, a succeeded row has an HD status in each of these cases, and a
// missing outcome counts as failed. The planned path is written when there is one. The error text
// is written for a failure, but not for a cancel, whose status already says it.
TEST(ManifestWriter, HdKeysFollowTheOutputMode) {
    struct Case {
        const char* what;
        std::optional<std::string> hdOutputPath, hdError, hdDestinationPath;
        // Empty when no HD outcome was recorded, which the last two cases use.
        std::optional<RowOutcome> hdOutcome;
        json::object hdKeys;  // the entry's keys beyond the five common ones
    };
    const std::string hd = "/media/out/HD/A.mp4";
    const std::vector<Case> cases{
        {"written", hd, std::nullopt, hd, RowOutcome::succeeded, {{"hdDestinationPath", hd}, {"hdStatus", "succeeded"}}},
        {"cancelled", std::nullopt, "Cancelled", hd, RowOutcome::cancelled,
         {{"hdDestinationPath", hd}, {"hdStatus", "cancelled"}}},
        // The outcome decides, not the sentence: an encoder failing with the word "Cancelled" is a failure.
        {"failed with the cancel's word", std::nullopt, "Cancelled", hd, RowOutcome::failed,
         {{"hdDestinationPath", hd}, {"hdError", "Cancelled"}, {"hdStatus", "failed"}}},
        {"failed", std::nullopt, "Range is empty", hd, RowOutcome::failed,
         {{"hdDestinationPath", hd}, {"hdError", "Range is empty"}, {"hdStatus", "failed"}}},
        {"neither path nor error", std::nullopt, std::nullopt, hd, std::nullopt,
         {{"hdDestinationPath", hd}, {"hdStatus", "failed"}}},
        {"no planned path", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {{"hdStatus", "failed"}}},
    };
    for (const Case& c : cases) {
        ExportRowOutcome row = outcome("A");
        row.hdOutputPath = c.hdOutputPath, row.hdError = c.hdError, row.hdDestinationPath = c.hdDestinationPath;
        row.hdOutcome = c.hdOutcome;
        json::object expected = c.hdKeys;
        // Takes the five common entries from a plain row's manifest, so the table has to list the
        // HD keys alone.
        for (const char* key : {"destinationPath", "parentVideoId", "rowId", "status", "subclipId"})
            expected[key] = manifest(batch(), {outcome("A")}, {}).at("rows").at(0).at(key);
        EXPECT_EQ(manifest(batch(OutputMode::primaryAndHd), {row}, {}).at("rows").at(0).as_object(), expected)
            << c.what;
        // The same HD data must leave no trace in the other two modes, so the row is back to its
        // five common keys.
        for (OutputMode other : {OutputMode::primaryOnly, OutputMode::hdOnly})
            EXPECT_EQ(keysOf(manifest(batch(other), {row}, {}).at("rows").at(0).as_object()).size(), 5u) << c.what;
    }

    // A failed row follows another rule: with a planned HD path it reads "not-attempted", and
    // without one it has no HD status at all, where a succeeded row would read "failed".
    ExportRowFailure failed = failure("C", false);
    failed.hdDestinationPath = hd;
    const json::object entry = manifest(batch(OutputMode::primaryAndHd), {}, {failed}).at("rows").at(0).as_object();
    EXPECT_EQ(entry.at("hdStatus"), "not-attempted");
    EXPECT_EQ(entry.at("hdDestinationPath"), json::value(hd));
    // Six keys, because a failed row has "error" in addition to the five common ones.
    EXPECT_EQ(keysOf(manifest(batch(OutputMode::hdOnly), {}, {failed}).at("rows").at(0).as_object()).size(), 6u);
    failed.hdDestinationPath.reset();
    EXPECT_FALSE(manifest(batch(OutputMode::primaryAndHd), {}, {failed}).at("rows").at(0).as_object().contains("hdStatus"));
}

// The id becomes part of the file name "manifest-<id>.json", so separators and dots are refused.
// So are spaces, non-ASCII letters and the empty id. encode() itself makes the check, before any
// file is involved.
TEST(ManifestWriter, RefusesBatchIdsThatAreNotPlainNames) {
    for (const std::string id : {"", "a b", "a.b", "a/b", "..", "caf\xC3\xA9"}) {
        ExportBatchInput input = batch();
        input.batch.id = id;
        try {
            ManifestWriter::encode(input, {}, {});
            // Reached when nothing was thrown. The try block stands in for EXPECT_THROW because
            // the kind and message are examined too.
            ADD_FAILURE() << id;
        } catch (const ManifestWriter::WriteError& e) {
            EXPECT_EQ(e.kind(), ManifestWriter::WriteError::Kind::invalidBatchId);
            EXPECT_EQ(std::string(e.what()), "invalid batch id (must be alphanumeric/dash/underscore): " + id);
        }
    }
    EXPECT_TRUE(ManifestWriter::isValidBatchId("Batch_2025-03-04"));
}

TEST(ManifestWriter, AnOddNumberOrTextIsASerializationFailure) {
    ExportBatchInput input = batch();
    // JSON has no way to write NaN.
    input.batch.subclipHandleSeconds = std::nan("");
    EXPECT_THROW(ManifestWriter::encode(input, {}, {}), ManifestWriter::WriteError);
    // Starts again from a good batch, so the NaN cannot be the cause of the second failure.
    input = batch();
    // The byte 0xFF never occurs in valid UTF-8.
    input.batch.outputFolder = "/media/\xFF";
    try {
        ManifestWriter::encode(input, {}, {});
        ADD_FAILURE();
    } catch (const ManifestWriter::WriteError& e) {
        EXPECT_EQ(e.kind(), ManifestWriter::WriteError::Kind::serializationFailed);
        EXPECT_EQ(std::string(e.what()), "manifest serialization failed: a text is not valid UTF-8");
    }
}

TEST(ManifestWriter, WritesTheNamedFileWholeIntoTheOutputFolder) {
    test::TempDir dir;
    ExportBatchInput input = batch();
    input.batch.outputFolder = dir.path().string();
    const fs::path expected = dir / ("manifest-" + input.batch.id + ".json");
    // A manifest of the same name already exists, so the write has to replace it instead of
    // failing or appending.
    test::writeFile(expected, "an older manifest");

    const fs::path written = test::await(ManifestWriter::write(input, {outcome("A")}, {}));
    EXPECT_EQ(written, expected);
    // The file must hold exactly the bytes encode() returns for the same input.
    EXPECT_EQ(test::readFile(written), ManifestWriter::encode(input, {outcome("A")}, {}));
    EXPECT_EQ(json::parse(test::readFile(written)).at("outputFolder"), json::value(dir.path().string()));
    // One entry in the folder means that no temporary file was left beside the manifest.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A missing output folder is not created. The error names the full target path and ends with
    // the system's own text for the cause.
    input.batch.outputFolder = (dir / "missing").string();
    try {
        test::await(ManifestWriter::write(input, {}, {}));
        ADD_FAILURE();
    } catch (const ManifestWriter::WriteError& e) {
        EXPECT_EQ(e.kind(), ManifestWriter::WriteError::Kind::ioFailed);
        EXPECT_EQ(std::string(e.what()), "manifest write failed at " + input.batch.outputFolder + "/manifest-" +
                                             input.batch.id + ".json: No such file or directory");
    }
}
