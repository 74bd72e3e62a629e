/*
 * Checks grades and LUT records as values: when a grade changes nothing, when two are equal, which
 * key a grade is cached under, and how both are stored as JSON. Three notions of sameness are kept
 * apart. Neutrality asks whether a grade has any effect, equality and hash compare numbers, and
 * the record key compares exact bits, so zeros of different sign are equal but have different
 * keys, while a NaN differs from itself but keeps its key. The JSON tests decode and encode text,
 * expecting tolerance for key order and unknown keys but not for wrong types.
 */
#include "model/ColorAdjustment.h"
#include "model/DetectedLogFormat.h"
#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/LUTReference.h"
#include "model/RecordKey.h"
#include "support/PerturbedValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;

namespace {

// The starting point for most grade tests: switched on but without effect, so whatever a test
// observes comes from the field it changes.
ColorAdjustment enabledNeutral() {
    ColorAdjustment c;
    c.enabled = true;
    return c;
}

}  // namespace

TEST(ColorAdjustment, Neutrality) {
    // The grade is never switched on here, so the transform, LUT and exposure set below must not
    // count.
    ColorAdjustment off;
    off.inputTransform = ColorInputTransform::canonCLog3ToRec709;
    off.lutId = "x";
    off.exposure = 3;
    EXPECT_TRUE(off.isNeutral());
    EXPECT_TRUE(ColorAdjustment::defaultGrade().isNeutral());
    EXPECT_TRUE(enabledNeutral().isNeutral());

    auto withLowIntensity = enabledNeutral();
    // Intensity scales a LUT, and none is chosen, so a value of 0.3 has no effect.
    withLowIntensity.lutIntensity = 0.3;
    EXPECT_TRUE(withLowIntensity.isNeutral());
    auto zeroShadows = enabledNeutral();
    // A tone value that is present but zero is as neutral as an absent one, whichever sign the
    // zero has.
    zeroShadows.shadows = -0.0;
    EXPECT_TRUE(zeroShadows.isNeutral());

    using Edit = void (*)(ColorAdjustment&);
    // Each edit is the only change to a fresh neutral grade, so one overlooked field makes its own
    // case fail. A NaN counts as a change because it does not compare equal to zero.
    const Edit edits[] = {
        [](ColorAdjustment& c) { c.inputTransform = ColorInputTransform::sonySLog2ToRec709; },
        [](ColorAdjustment& c) { c.lutId = ""; },
        [](ColorAdjustment& c) { c.exposure = 0.1; },
        [](ColorAdjustment& c) { c.contrast = -0.1; },
        [](ColorAdjustment& c) { c.saturation = 1; },
        [](ColorAdjustment& c) { c.temperature = 5; },
        [](ColorAdjustment& c) { c.tint = std::nan(""); },
        [](ColorAdjustment& c) { c.shadows = 0.2; },
        [](ColorAdjustment& c) { c.midtones = -0.2; },
        [](ColorAdjustment& c) { c.highlights = 1; },
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        auto c = enabledNeutral();
        edits[i](c);
        EXPECT_FALSE(c.isNeutral()) << "edit " << i;
    }
}

TEST(ColorAdjustment, EqualityAndHashFollowNumericEquality) {
    auto a = enabledNeutral();
    auto b = enabledNeutral();
    a.exposure = 0.0;
    b.exposure = -0.0;
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes, so the hash cannot simply take the raw bits, which
    // differ in the sign of the zero.
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.lutIntensity = 0.5;
    EXPECT_NE(a, b);  // both neutral, still different
    a.tint = std::nan("");
    // One NaN field is enough to make the whole record unequal to itself.
    EXPECT_NE(a, a);
    auto c = enabledNeutral();
    auto d = enabledNeutral();
    d.lutId = "";
    EXPECT_NE(c, d);
    EXPECT_NE(hashValue(c), hashValue(d));
}

// Baked grades are cached under this key: two grades may share it only when they are the same picture.
TEST(ColorAdjustment, KeyChangesWithEveryFieldAndEveryBit) {
    ColorAdjustment base = enabledNeutral();
    base.lutId = "look";
    base.lutIntensity = 0.5;
    base.shadows = 0.1;
    const std::string key = recordKey(base);
    // The fields come from forEachField and not from a list kept here, so a field added there is
    // tested without a change to this loop. Each round starts from the base again, so one field
    // alone accounts for the new key.
    forEachField<ColorAdjustment>([&](auto field) {
        ColorAdjustment changed = base;
        changed.*field.pointer = test::perturbedValue(base.*field.pointer);
        EXPECT_NE(recordKey(changed), key) << field.name;
    });

    auto zero = base;
    auto negativeZero = base;
    zero.exposure = 0.0;
    negativeZero.exposure = -0.0;
    EXPECT_NE(recordKey(zero), recordKey(negativeZero));
    auto nan = base;
    nan.tint = std::nan("");
    EXPECT_EQ(recordKey(nan), recordKey(nan));  // found again, though it equals nothing
    auto emptyLut = base;
    emptyLut.lutId = "";
    auto noLut = base;
    noLut.lutId.reset();
    EXPECT_NE(recordKey(emptyLut), recordKey(noLut));
    // A text cannot run into the next field.
    EXPECT_NE(recordKey(std::vector<std::string>{"a,", "b"}), recordKey(std::vector<std::string>{"a", ",b"}));
}

TEST(ColorAdjustment, RequiredKeysOnlyRoundTripInOrder) {
    // The text has its keys out of order, whole numbers for fractional fields, an unknown key and
    // a null for an optional one; all of this must be accepted.
    const char* text = R"({"tint":0,"enabled":true,"inputTransform":"sonySLog3SGamut3CineToRec709",
        "lutIntensity":1,"exposure":0.5,"contrast":0,"saturation":-1,"temperature":0,"extra":[1],"shadows":null})";
    const auto c = decodeJsonText<ColorAdjustment>(text);
    EXPECT_FALSE(c.lutId);
    EXPECT_FALSE(c.shadows);
    EXPECT_EQ(c.saturation, -1);
    // Writing puts the fields in one fixed order, gives whole numbers a decimal part, and leaves
    // out absent optional fields and the unknown key.
    EXPECT_EQ(encodeJsonText(c),
              "{\n  \"enabled\": true,\n  \"inputTransform\": \"sonySLog3SGamut3CineToRec709\",\n"
              "  \"lutIntensity\": 1.0,\n  \"exposure\": 0.5,\n  \"contrast\": 0.0,\n  \"saturation\": -1.0,\n"
              "  \"temperature\": 0.0,\n  \"tint\": 0.0\n}\n");

    ColorAdjustment full = enabledNeutral();
    full.lutId = "L1";
    full.shadows = 0.25;
    full.midtones = -0.5;
    full.highlights = 1;
    EXPECT_EQ(decodeJsonText<ColorAdjustment>(encodeJsonText(full)), full);
}

TEST(ColorAdjustment, StrictReadingFailures) {
    // A record without its braces and without tint, so each case below can finish it in its own
    // way. The last two are written out in full because they spoil a field inside this part: a
    // number for a boolean, and a name with the wrong capital.
    const std::string good = R"("enabled":true,"inputTransform":"none","lutIntensity":1,"exposure":0,
        "contrast":0,"saturation":0,"temperature":0)";
    for (
        const std::string& bad : std::vector<std::string>{
            "{" + good + "}",                         // no tint
            "{" + good + ",\"tint\":null}",           // null required
            "{" + good + ",\"tint\":\"0\"}",          // wrong type
            "{" + good + ",\"tint\":0,\"lutId\":5}",  // wrong type, optional key
            R"({"enabled":1,"inputTransform":"none","lutIntensity":1,"exposure":0,"contrast":0,"saturation":0,"temperature":0,"tint":0})",
            R"({"enabled":true,"inputTransform":"None","lutIntensity":1,"exposure":0,"contrast":0,"saturation":0,"temperature":0,"tint":0})",
        }) {
        EXPECT_THROW(decodeJsonText<ColorAdjustment>(bad), JsonDecodeError) << bad;
    }
    auto c = enabledNeutral();
    // JSON has no way to write infinity, so encoding must fail and not store something else.
    c.exposure = INFINITY;
    EXPECT_THROW(encodeJsonText(c), JsonEncodeError);
}

TEST(ColorEnumerations, StoredStringsAreTheNames) {
    // These names are what stored files contain, so renaming an enumerator would make existing
    // files unreadable.
    EXPECT_EQ(allValues<ColorInputTransform>().size(), 6u);
    EXPECT_EQ(toString(ColorInputTransform::panasonicVLogVGamutToRec709), "panasonicVLogVGamutToRec709");
    EXPECT_EQ(allValues<DetectedLogFormat>().back(), DetectedLogFormat::unknown);
    EXPECT_EQ(enumFromString<DetectedLogFormat>("rec709Standard"), DetectedLogFormat::rec709Standard);
    EXPECT_FALSE(enumFromString<DetectedLogFormat>("SonySLog3"));
}

TEST(LUTReference, OptionalFieldsAndRoundTrip) {
    const auto r = decodeJsonText<LUTReference>(R"({"id":"A","name":"Warm","storedRelativePath":"A.cube",
        "originalFilename":"warm.cube","importedAt":"2025-03-14T09:26:53Z","fileHash":null})");
    // A null and a missing key both read as an absent value, and neither is written back. The time
    // had no fraction but is written with milliseconds.
    EXPECT_FALSE(r.fileHash);
    EXPECT_FALSE(r.cubeSize);
    EXPECT_EQ(encodeJsonText(r),
              "{\n  \"id\": \"A\",\n  \"name\": \"Warm\",\n  \"storedRelativePath\": \"A.cube\",\n"
              "  \"originalFilename\": \"warm.cube\",\n  \"importedAt\": \"2025-03-14T09:26:53.000Z\"\n}\n");

    LUTReference full = r;
    full.fileHash = std::string(64, 'a');
    full.cubeSize = 33;
    // The clock is finer than the stored text, so the time is first cut to what the text can hold;
    // otherwise the round trip would not compare equal.
    full.importedAt = toStoredPrecision(std::chrono::system_clock::now());
    EXPECT_EQ(decodeJsonText<LUTReference>(encodeJsonText(full)), full);
    auto other = full;
    other.cubeSize.reset();
    EXPECT_NE(other, full);
    EXPECT_NE(hashValue(other), hashValue(full));
    // A date without a time of day is rejected, not taken as midnight.
    EXPECT_THROW(decodeJsonText<LUTReference>(R"({"id":"A","name":"W","storedRelativePath":"A.cube",
        "originalFilename":"w.cube","importedAt":"2025-03-14"})"),
                 JsonDecodeError);
}
