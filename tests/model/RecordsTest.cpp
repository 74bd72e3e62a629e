/*
 * Pins how project records are stored as JSON and how they behave as values. Most tests encode a
 * full sample record to text, parse that text into a Boost.JSON tree, change something in the tree
 * and read it back with json::read, so writer and reader are checked against each other. Others
 * compare and hash records, check that unwritable values are refused, and check that copies of a
 * project share their clips until one is edited. The expected keys and values rest on the samples
 * from Samples.h, so a change there has to be matched here.
 */
#include "support/Samples.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <functional>

using namespace dorvik;
using namespace dorvik::test;

namespace {

// Boost.JSON objects iterate in insertion order, so for a freshly parsed text the result is the
// order in which the writer put the keys. Erasing a member can move another into its place, so
// call this on an unedited tree. A value that is not an object makes as_object throw.
std::vector<std::string> keysOf(const boost::json::value& v) {
    std::vector<std::string> keys;
    for (const auto& m : v.as_object()) keys.emplace_back(m.key());
    return keys;
}

// Goes through the encoded text and not straight to a tree, so the tests see what a file would
// hold: unset optional fields are really gone, and numbers have the type the parser gives them.
template <class T>
boost::json::value toValue(const T& record) {
    return parseJsonText(encodeJsonText(record));
}

// For a record written with every field present: each required key missing or null fails the read, each
// optional key null reads as absent (the record then writes without it), and an unknown key is ignored.
template <class T>
void checkStrictKeys(const T& full, const std::vector<std::string>& requiredKeys) {
    // Only the keys that the record writes are visited, so an optional field left unset in the
    // sample would go unchecked. Each variant below starts from this intact copy.
    const auto object = toValue(full).as_object();
    for (const auto& m : object) {
        const std::string key(m.key());
        const bool isRequired = std::find(requiredKeys.begin(), requiredKeys.end(), key) != requiredKeys.end();
        auto missing = object;
        missing.erase(key);
        auto nulled = object;
        nulled[key] = nullptr;
        if (isRequired) {
            EXPECT_THROW(json::read<T>(missing), JsonDecodeError) << key;
            EXPECT_THROW(json::read<T>(nulled), JsonDecodeError) << key;
        } else {
            const T read = json::read<T>(nulled);
            EXPECT_EQ(json::read<T>(missing), read) << key;
            const auto rewritten = toValue(read).as_object();
            EXPECT_FALSE(rewritten.contains(key)) << key;
            // The count shows that no other key was lost along with this one: a full clip has 46
            // keys, so without its notes it must write 45.
            EXPECT_EQ(rewritten.size(), object.size() - 1) << key;
        }
    }
    auto extra = object;
    extra["someFutureKey"] = boost::json::array{1, 2};
    EXPECT_EQ(json::read<T>(extra), full);
}

}  // namespace

// Comparing the second text with the first catches what record equality cannot see, such as a
// changed key order or number format. Equal records must also hash alike.
TEST(Records, FullRecordsRoundTripUnchanged) {
    const Project p = sampleProject(3);
    const std::string text = encodeProjectJson(p);
    const Project back = decodeJsonText<Project>(text);
    EXPECT_EQ(back, p);
    EXPECT_EQ(hashValue(back), hashValue(p));
    EXPECT_EQ(encodeProjectJson(back), text);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
}

// Reading does not depend on member order, so a moved field would still round trip and yet change
// the text of saved projects. Only this test would notice. The parsed tree lists members as they
// stood in the text, which is why keysOf can be used here.
TEST(Records, KeysAreWrittenInDeclarationOrder) {
    const Project p = sampleProject(1);
    const auto v = toValue(p);
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"id", "name", "filePath", "rootFolders", "videos", "exportBatches",
                                                   "derivatives", "logFormatBackfillCompleted", "projectName",
                                                   "shootDate", "clientOrSeries", "location", "notes", "createdAt",
                                                   "updatedAt", "schemaVersion"}));
    const auto& clip = v.at("videos").at(0);
    EXPECT_EQ(keysOf(clip), (std::vector<std::string>{"id",
                                                      "sourcePath",
                                                      "sourceImportMode",
                                                      "originalSourcePath",
                                                      "fileName",
                                                      "parentFolder",
                                                      "durationSeconds",
                                                      "width",
                                                      "height",
                                                      "fps",
                                                      "codec",
                                                      "audioCodec",
                                                      "fileSizeBytes",
                                                      "thumbnailPath",
                                                      "filmstripPath",
                                                      "transcriptPath",
                                                      "manualRotationDegrees",
                                                      "hasSpeech",
                                                      "autoTranscribeOnImport",
                                                      "colorAdjustment",
                                                      "detectedLogFormat",
                                                      "detectedLogConfidence",
                                                      "logSuggestionDismissed",
                                                      "hdPath",
                                                      "proxyPath",
                                                      "needsProxy",
                                                      "bitRateBps",
                                                      "pixelFormat",
                                                      "rating",
                                                      "rejected",
                                                      "favorite",
                                                      "selectedForExport",
                                                      "reviewed",
                                                      "reviewedAt",
                                                      "missing",
                                                      "tags",
                                                      "notes",
                                                      "subclips",
                                                      "exportedAt",
                                                      "exportedStateHash",
                                                      "sidecarPath",
                                                      "sidecarType",
                                                      "cameraMetadata",
                                                      "contentHash",
                                                      "createdAt",
                                                      "updatedAt"}));
    EXPECT_EQ(keysOf(clip.at("subclips").at(0)),
              (std::vector<std::string>{"id", "sourceVideoId", "label", "inSeconds", "outSeconds", "selectedForExport",
                                        "rating", "favorite", "notes", "createdAt", "creationIndex", "exportedAt",
                                        "exportedStateHash"}));
    EXPECT_EQ(
        keysOf(v.at("exportBatches").at(0)),
        (std::vector<std::string>{"id", "outputFolder", "mode", "includeWholeVideoSelects", "includeSubclipSelects",
                                  "subclipHandleSeconds", "namingOptions", "createdAt", "completedAt", "succeededCount",
                                  "failedCount", "cancelledCount", "cancelled", "outputMode"}));
    EXPECT_EQ(keysOf(v.at("exportBatches").at(0).at("namingOptions")),
              (std::vector<std::string>{"keepOriginalForWholeVideos", "baseName", "includeShootDate",
                                        "includeOriginalFilename", "includeOriginalFileNumber", "numberingMode",
                                        "includeSubclipLabel", "includeSelectType"}));
    EXPECT_EQ(keysOf(v.at("derivatives").at(0)),
              (std::vector<std::string>{"id", "sourceVideoId", "kind", "outputPath", "parameters", "createdAt"}));
    EXPECT_EQ(v.at("exportBatches").at(0).at("mode"), "accurate-transcode");
    EXPECT_EQ(v.at("exportBatches").at(0).at("namingOptions").at("numberingMode"), "sequential");
    EXPECT_EQ(v.at("updatedAt"), "2025-03-14T09:27:53.589Z");
}

// checkStrictKeys takes keys that are not listed as optional. A project writes 16 keys and 10 are
// listed, which leaves six that may be null or absent. A new required field must be added to its
// list here, or the optional branch will meet its JsonDecodeError.
TEST(Records, RequiredAndOptionalKeysAreEnforced) {
    checkStrictKeys(sampleProject(1), {"id", "name", "filePath", "rootFolders", "videos", "exportBatches",
                                       "derivatives", "createdAt", "updatedAt", "schemaVersion"});
    checkStrictKeys(sampleClip("C1"), {"id", "sourcePath", "sourceImportMode", "fileName", "parentFolder",
                                       "durationSeconds", "rating", "rejected", "favorite", "selectedForExport",
                                       "reviewed", "tags", "subclips", "createdAt", "updatedAt"});
    checkStrictKeys(sampleSubclip("C1", 1), {"id", "sourceVideoId", "inSeconds", "outSeconds", "selectedForExport",
                                             "rating", "favorite", "createdAt", "creationIndex"});
    checkStrictKeys(sampleBatch(), {"id", "outputFolder", "mode", "includeWholeVideoSelects", "includeSubclipSelects",
                                    "subclipHandleSeconds", "namingOptions", "createdAt", "succeededCount",
                                    "failedCount", "cancelledCount", "cancelled"});
    checkStrictKeys(sampleBatch().namingOptions,
                    {"keepOriginalForWholeVideos", "includeShootDate", "includeOriginalFilename",
                     "includeOriginalFileNumber", "numberingMode", "includeSubclipLabel", "includeSelectType"});
    checkStrictKeys(sampleDerivative(), {"id", "sourceVideoId", "kind", "outputPath", "parameters", "createdAt"});
}

// The text holds the 15 required keys plus hasSpeech as null. The null reads as an unset optional
// and is dropped on writing, so exactly the required keys come back. The times have no fraction of
// a second, which the reader accepts.
TEST(Records, MinimalClipKeepsItsFifteenKeys) {
    const char* text = R"({"id":"C1","sourcePath":"/a/C1.mov","sourceImportMode":"in-place","fileName":"C1.mov",
        "parentFolder":"/a","durationSeconds":0,"rating":0,"rejected":false,"favorite":false,"selectedForExport":false,
        "reviewed":false,"tags":[],"subclips":[],"createdAt":"2025-03-14T09:26:53Z","updatedAt":"2025-03-14T09:26:53Z",
        "hasSpeech":null})";
    const auto clip = decodeJsonText<VideoItem>(text);
    EXPECT_FALSE(clip.hasSpeech);
    EXPECT_FALSE(clip.colorAdjustment);
    EXPECT_FALSE(clip.cameraMetadata);
    EXPECT_EQ(keysOf(toValue(clip)),
              (std::vector<std::string>{"id", "sourcePath", "sourceImportMode", "fileName", "parentFolder",
                                        "durationSeconds", "rating", "rejected", "favorite", "selectedForExport",
                                        "reviewed", "tags", "subclips", "createdAt", "updatedAt"}));
    // An optional that is set to false still has a value. It must be written, or a false would
    // read back as no answer.
    auto withFalse = clip;
    withFalse.hasSpeech = false;
    EXPECT_EQ(toValue(withFalse).at("hasSpeech"), false);
}

// The reader converts nothing: text is not taken for a number, 1 is not taken for true, 1.5 is not
// cut to an integer, and enumeration strings must match to the letter. A wrong value in an
// optional field such as width throws too; it does not read as absent.
TEST(Records, WrongTypesAndEnumerationStringsFail) {
    const auto clip = toValue(sampleClip("C1")).as_object();
    struct Case {
        const char* key;
        boost::json::value value;
    };
    const Case cases[] = {
        {"sourceImportMode", "In-Place"},
        {"detectedLogFormat", "SonySLog3"},
        {"sidecarType", "XML"},
        {"rating", "4"},
        {"width", 1.5},
        {"tags", "a"},
        {"hasSpeech", 1},
        {"reviewedAt", "2025-03-14"},
        {"cameraMetadata", boost::json::array{}},
        {"subclips", boost::json::object{}},
    };
    for (const auto& c : cases) {
        auto bad = clip;
        bad[c.key] = c.value;
        EXPECT_THROW(json::read<VideoItem>(bad), JsonDecodeError) << c.key;
    }
    auto batch = toValue(sampleBatch()).as_object();
    for (const char* mode : {"fastCopy", "Fast-Copy", ""}) {
        batch["mode"] = mode;
        EXPECT_THROW(json::read<ExportBatch>(batch), JsonDecodeError) << mode;
    }
    // Back to a valid mode first; otherwise the throws below would come from the mode and prove
    // nothing about the numbering.
    batch["mode"] = "fast-copy";
    for (const char* numbering : {"Sequential", "sequence", ""}) {
        batch["namingOptions"].as_object()["numberingMode"] = numbering;
        EXPECT_THROW(json::read<ExportBatch>(batch), JsonDecodeError) << numbering;
    }
    batch["namingOptions"].as_object()["numberingMode"] = "original-file-number";
    // An empty text is a present value: it must read as an empty string and not as an unset
    // optional.
    batch["namingOptions"].as_object()["baseName"] = "";
    const auto read = json::read<ExportBatch>(batch);
    EXPECT_EQ(read.namingOptions.baseName, "");
    EXPECT_EQ(read.mode, ExportBatch::Mode::fastCopy);

    auto derivative = toValue(sampleDerivative()).as_object();
    derivative["kind"] = "Reframe";
    EXPECT_THROW(json::read<Derivative>(derivative), JsonDecodeError);

    // The failing location is named.
    auto project = toValue(sampleProject(2)).as_object();
    project["videos"].as_array()[1].as_object()["subclips"].as_array()[0].as_object().erase("creationIndex");
    try {
        json::read<Project>(project);
        FAIL();
    } catch (const JsonDecodeError& e) {
        // The path counts from zero and stops at the object that lacks the key; the key itself is
        // named in the message.
        EXPECT_EQ(e.path(), "videos[1].subclips[0]");
        EXPECT_NE(std::string(e.what()).find("creationIndex"), std::string::npos);
    }
}

// Members are matched to fields whatever their order; errors still come in the order the fields are read,
// and a key given twice reads as the parsed object keeps it.
template <class T>
void checkMemberOrderDoesNotMatter(const T& full, const char* wrongType, const char* missing) {
    const auto object = toValue(full).as_object();
    boost::json::object reversed;
    // Steps back before reading, since end() refers to no member. emplace appends new keys, so the
    // field written last becomes the first member.
    for (auto it = object.end(); it != object.begin();) {
        --it;
        reversed.emplace(it->key(), it->value());
    }
    reversed.emplace("someFutureKey", 1);
    EXPECT_EQ(json::read<T>(reversed), full);

    // `wrongType` is read before `missing`: its error wins although it comes last among the members.
    auto broken = reversed;
    // An empty array fits none of the fields passed as wrongType. If the reader looked for missing
    // keys first, it would report the erased key and the kind check below would fail. Callers must
    // therefore pass a wrongType that is declared before missing.
    broken[wrongType] = boost::json::array{};
    broken.erase(missing);
    try {
        json::read<T>(broken);
        ADD_FAILURE() << wrongType;
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.kind(), JsonDecodeError::Kind::typeMismatch) << e.what();
        EXPECT_NE(std::string(e.what()).find(wrongType), std::string::npos) << e.what();
    }
}

TEST(Records, MembersInAnyOrderReadTheSame) {
    checkMemberOrderDoesNotMatter(sampleProject(2), "name", "schemaVersion");
    checkMemberOrderDoesNotMatter(sampleClip("C1"), "sourcePath", "updatedAt");
    checkMemberOrderDoesNotMatter(sampleSubclip("C1", 1), "id", "creationIndex");
    ASSERT_TRUE(sampleClip("C1").colorAdjustment);
    checkMemberOrderDoesNotMatter(*sampleClip("C1").colorAdjustment, "enabled", "tint");

    std::string text = encodeJsonText(sampleSubclip("C1", 1));
    text.insert(text.find('{') + 1, R"("rating": 5, "notes": "first",)");
    // The readers of files refuse such a text; a tree from the bare parser still reads as it holds it.
    EXPECT_THROW(parseJsonText(text), JsonDuplicateKeyError);
    const auto parsed = boost::json::parse(text);
    const Subclip read = json::read<Subclip>(parsed);
    // Compared with the tree and not with fixed values, so the test does not depend on which of
    // the two members the parser keeps.
    EXPECT_EQ(read.rating, parsed.at("rating").as_int64());
    EXPECT_EQ(read.notes, std::string(parsed.at("notes").as_string()));
}

// Equality covers the content down to a millisecond and to the order of the tags. Whatever
// compares equal must also hash equal; where different hashes are expected, the check is that the
// changed field enters the hash at all.
TEST(Records, EqualityAndHashing) {
    const auto base = sampleClip("C1");
    auto later = base;
    later.updatedAt += std::chrono::milliseconds(1);
    EXPECT_NE(later, base);
    auto reordered = base;
    std::swap(reordered.tags[0], reordered.tags[1]);
    EXPECT_NE(reordered, base);
    auto metadata = base;
    // Built from a fresh literal, so the match must come from the content. It repeats the sample's
    // metadata and has to change along with it.
    metadata.cameraMetadata = JSONObject{
        {"list", JSONValue::Array{true, "x"}}, {"lens", nullptr}, {"gain", 1.5}, {"iso", 800}, {"model", "FX6"}};
    EXPECT_EQ(metadata, base);
    EXPECT_EQ(hashValue(metadata), hashValue(base));

    auto a = sampleSubclip("C1", 1);
    auto b = a;
    // 0.0 and -0.0 are equal as numbers but differ in their bits, so a hash taken from the raw
    // bits would break the rule that equal records hash alike.
    a.inSeconds = 0.0;
    b.inSeconds = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.exportedAt.reset();
    EXPECT_NE(a, b);
    b = a;
    b.exportedStateHash.reset();
    EXPECT_NE(a, b);

    auto p = sampleProject(1);
    auto q = p;
    q.updatedAt += std::chrono::seconds(1);
    EXPECT_NE(p, q);
    EXPECT_NE(hashValue(p), hashValue(q));
    auto batch = sampleBatch();
    auto otherBatch = batch;
    otherBatch.namingOptions.includeSelectType = true;
    EXPECT_NE(batch, otherBatch);
    EXPECT_NE(hashValue(batch), hashValue(otherBatch));
}

// JSON has no form for NaN or infinity, so writing must throw. One value sits in a typed field of
// a nested subclip and the other in the free-form parameters, so both ways of writing a number are
// covered.
TEST(Records, NonFiniteNumbersCannotBeWritten) {
    auto p = sampleProject(2);
    p.videos.edit(1, [](VideoItem& c) { c.subclips[0].outSeconds = NAN; });
    EXPECT_THROW(encodeProjectJson(p), JsonEncodeError);
    auto d = sampleDerivative();
    d.parameters["x"] = -INFINITY;
    EXPECT_THROW(encodeJsonText(d), JsonEncodeError);
}

TEST(Records, ATextThatCannotBeWrittenNamesItsClipAndField) {
    // The bytes FF and FE never occur in UTF-8. The second escape ends at the U because that is
    // not a hexadecimal digit; a letter from A to F in its place would be read as part of the
    // escape.
    const std::string bad = "BAD\xFF\xFEUTF.MP4";
    struct Case {
        std::function<void(Project&)> spoil;
        std::string where;
    };
    const Case cases[] = {
        {[&](Project& p) {
             // Both texts are bad, and sourcePath is the one named because it is written before
             // fileName. The clip is still named by its fileName, with the bad bytes spelled out
             // as \xFF and \xFE so that the message itself stays readable.
             p.videos.edit(1, [&](VideoItem& c) {
                 c.fileName = bad;
                 c.sourcePath = "/footage/" + bad;
             });
         },
         "(clip \"BAD\\xFF\\xFEUTF.MP4\", field sourcePath)"},
        {[&](Project& p) { p.videos.edit(0, [&](VideoItem& c) { c.subclips[1].label = bad; }); },
         "(clip \"C1.mov\", field subclips)"},
        {[&](Project& p) { p.videos.edit(1, [&](VideoItem& c) { c.tags = {"ok", bad}; }); },
         "(clip \"C2.mov\", field tags)"},
    };
    // The field named is the clip's own, even when the bad text lies deeper: a subclip label is
    // reported as subclips. Each case starts from a new sample, so the faults do not add up.
    for (const Case& c : cases) {
        Project p = sampleProject(2);
        c.spoil(p);
        try {
            encodeProjectJson(p);
            ADD_FAILURE() << c.where;
        } catch (const JsonEncodeError& e) {
            EXPECT_EQ(std::string(e.what()), "The JSON data could not be written: a text is not valid UTF-8 " + c.where + ".");
        }
    }
}

// The parameters key is required, so an empty set must be written as {} and not left out; a text
// without it would fail to read.
TEST(Records, DerivativeParameters) {
    auto d = sampleDerivative();
    d.parameters.clear();
    const auto back = decodeJsonText<Derivative>(encodeJsonText(d));
    EXPECT_EQ(back, d);
    EXPECT_TRUE(toValue(back).at("parameters").as_object().empty());
}

// Copying a project copies handles to its clips, and an edit clones a clip only while another list
// holds it too. The checks on shared() compare identity, while those on the clips compare content.
TEST(ClipList, CopiesShareClipsAndEditsCopyOnlyTheEditedClip) {
    Project original = sampleProject(3);
    Project copy = original;
    EXPECT_EQ(copy.videos.shared(0), original.videos.shared(0));

    copy.videos.edit(1, [](VideoItem& c) { c.rating = 1; });
    EXPECT_EQ(original.videos[1].rating, 4);
    EXPECT_EQ(copy.videos[1].rating, 1);
    EXPECT_EQ(copy.videos.shared(0), original.videos.shared(0));
    EXPECT_EQ(copy.videos.shared(2), original.videos.shared(2));
    EXPECT_NE(copy.videos.shared(1), original.videos.shared(1));
    EXPECT_NE(copy, original);

    // A sole owner edits in place.
    const VideoItem* before = &copy.videos[1];
    copy.videos.edit(1, [](VideoItem& c) { c.rating = 2; });
    EXPECT_EQ(&copy.videos[1], before);

    EXPECT_TRUE(copy.videos.editById("C3", [](VideoItem& c) { c.notes.reset(); }));
    EXPECT_FALSE(copy.videos.editById("nope", [](VideoItem& c) { c.rating = 5; }));
    EXPECT_FALSE(original.videos[2].notes == copy.videos[2].notes);

    // Equal content in distinct values still compares equal.
    Project rebuilt = original;
    // The explicit VideoItem makes a new object with the same content, so equality cannot rest on
    // comparing pointers alone.
    rebuilt.videos.set(0, VideoItem(original.videos[0]));
    EXPECT_EQ(rebuilt, original);

    // The callback returns whether it changed the clip, and editEach returns how many were
    // changed: only C1 here, so 1. The second clip must stay the same object.
    const auto changed = copy.videos.editEach([](VideoItem& c) {
        if (c.id != "C1") return false;
        c.tags.push_back("x");
        return true;
    });
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(copy.videos.shared(1).get(), before);
    EXPECT_EQ(copy.videos.find("C1")->tags.back(), "x");
    EXPECT_EQ(*copy.videos.indexOf("C2"), 1u);
    EXPECT_EQ(std::count_if(copy.videos.begin(), copy.videos.end(), [](const VideoItem& c) { return c.favorite; }), 3);
}

// A new clip counts as untouched, so nothing is stamped. Each of the five changes below is enough
// by itself, and the return value says whether this call marked the clip.
TEST(VideoItem, MarkReviewedIfTouched) {
    VideoItem c;
    EXPECT_FALSE(c.markReviewedIfTouched(sampleDate()));
    EXPECT_FALSE(c.reviewed);
    using Touch = void (*)(VideoItem&);
    // Each lambda has a type of its own; naming the element type converts them all to one function
    // pointer type. Every touch gets a new clip, so no earlier change can cause the mark.
    for (Touch touch : std::initializer_list<Touch>{
             [](VideoItem& v) { v.rating = 1; }, [](VideoItem& v) { v.favorite = true; },
             [](VideoItem& v) { v.selectedForExport = true; }, [](VideoItem& v) { v.rejected = true; },
             [](VideoItem& v) { v.subclips.push_back(Subclip{}); }}) {
        VideoItem t;
        touch(t);
        EXPECT_TRUE(t.markReviewedIfTouched(sampleDate()));
        EXPECT_TRUE(t.reviewed);
        EXPECT_EQ(t.reviewedAt, sampleDate());
        EXPECT_FALSE(t.markReviewedIfTouched(sampleDate(9)));  // never re-stamped
        EXPECT_EQ(t.reviewedAt, sampleDate());
    }
}
