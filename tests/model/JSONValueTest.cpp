/*
 * Reads JSON text into JSONValue and checks which case each value lands in, then that writing and
 * reading again gives an equal value. Equality is strict between cases, and equal values must hash
 * alike, whatever the key order of an object.
 */
#include "model/JSONValue.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;

TEST(JSONValue, ReadsEachCaseInOrder) {
    // The last number is 2^64 - 1, too large for a signed 64-bit integer, so it is expected as a
    // double.
    const auto v = decodeJsonText<JSONValue>(R"({"b":true,"i":1,"d":1.5,"s":"1.5","n":null,"a":[null,[],{}],
        "big":18446744073709551615})");
    const auto& o = *v.ifObject();
    EXPECT_TRUE(o.at("b").ifBool());
    EXPECT_EQ(*o.at("i").ifInt(), 1);
    EXPECT_EQ(*o.at("d").ifDouble(), 1.5);
    EXPECT_EQ(*o.at("s").ifString(), "1.5");
    EXPECT_TRUE(o.at("n").isNull());
    const auto& a = *o.at("a").ifArray();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[0].isNull());
    EXPECT_TRUE(a[1].ifArray()->empty());
    EXPECT_TRUE(a[2].ifObject()->empty());
    EXPECT_TRUE(o.at("big").ifDouble());
    // Written and read back unchanged, nulls kept, doubles still doubles.
    EXPECT_EQ(decodeJsonText<JSONValue>(encodeJsonText(v)), v);
    EXPECT_TRUE(decodeJsonText<JSONValue>(encodeJsonText(JSONValue(2.0))).ifDouble());
}

TEST(JSONValue, EqualityKeepsCasesApart) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_NE(JSONValue(1), JSONValue("1"));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    // The two zeros differ in their bits but compare equal, so a hash of the raw bits would break
    // lookups.
    EXPECT_EQ(JSONValue(0.0).hash(), JSONValue(-0.0).hash());
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));
    const JSONValue a(JSONObject{{"x", 1}, {"y", "z"}});
    const JSONValue b(JSONObject{{"y", "z"}, {"x", 1}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, JSONValue(JSONObject{{"x", 1}}));
}

TEST(JSONValue, NonFiniteCannotBeWritten) {
    // JSON has no form for infinity, and the error must also come from inside an array.
    EXPECT_THROW(encodeJsonText(JSONValue(JSONValue::Array{1, INFINITY})), JsonEncodeError);
}
