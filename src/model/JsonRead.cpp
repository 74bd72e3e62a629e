/*
 * Parses a JSON text into a tree and takes typed values out of it, reporting bad data as
 * JsonDecodeError. parseJsonText comes first and refuses a text in which an object repeats a key.
 * The readers then check the kind of one value at a time and throw errors without a path, which
 * callers add as the error unwinds. References and string views they return point into the tree,
 * so it must outlive them.
 */
#include "model/JsonRead.h"

#include "model/JsonDuplicateKeys.h"
#include "model/JsonPreScan.h"

#include <cmath>

namespace dorvik::json {

namespace {

// The three numeric kinds share one name, since JSON text itself knows only numbers.
std::string_view kindName(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return "a boolean";
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            return "a number";
        case boost::json::kind::string:
            return "a string";
        case boost::json::kind::array:
            return "an array";
        case boost::json::kind::object:
            return "an object";
    }
    return "an unknown value";
}

}  // namespace

// Always throws, which is why the readers below can end on it without returning a value.
void throwTypeMismatch(std::string_view expected, const boost::json::value& found) {
    throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch,
                          "expected " + std::string(expected) + " but found " + std::string(kindName(found)));
}

void throwUnknownEnumString(std::string_view typeName, std::string_view text) {
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted,
                          "\"" + std::string(text) + "\" is not a value of " + std::string(typeName));
}

const boost::json::object& asObject(const boost::json::value& v) {
    if (const auto* o = v.if_object()) return *o;
    throwTypeMismatch("an object", v);
}

const boost::json::array& asArray(const boost::json::value& v) {
    if (const auto* a = v.if_array()) return *a;
    throwTypeMismatch("an array", v);
}

bool readBool(const boost::json::value& v) {
    if (const bool* b = v.if_bool()) return *b;
    throwTypeMismatch("a boolean", v);
}

int64_t readInt64(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::int64:
            return v.get_int64();
        case boost::json::kind::uint64:
            // Unsigned values up to 2^63 - 1 convert exactly; larger ones fall through to the
            // error at the end.
            if (v.get_uint64() <= uint64_t(INT64_MAX)) return int64_t(v.get_uint64());
            break;
        case boost::json::kind::double_: {
            // A whole number written as 3.0 or 1e3 is parsed as a double and still accepted.
            // Infinity fails the range test, and NaN fails the first comparison because it equals
            // nothing.
            const double d = v.get_double();
            // 2^63 itself does not fit; everything integral strictly inside does.
            if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return int64_t(d);
            break;
        }
        default:
            throwTypeMismatch("an integer", v);
    }
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "a number does not fit in a 64-bit integer");
}

// Accepts integers as well, since a writer may drop the ".0". Beyond 2^53 they may round:
// 9007199254740993 reads as 9007199254740992.
double readDouble(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            return v.get_double();
        case boost::json::kind::int64:
            return double(v.get_int64());
        case boost::json::kind::uint64:
            return double(v.get_uint64());
        default:
            throwTypeMismatch("a number", v);
    }
}

// Copies nothing: the view covers the characters held by the value and ends with it.
std::string_view readStringView(const boost::json::value& v) {
    if (const auto* s = v.if_string()) return *s;
    throwTypeMismatch("a string", v);
}

// Anything but a string is a type mismatch; a string that is no valid date is corrupted data.
Date readDate(const boost::json::value& v) {
    return decodeISO8601Date(readStringView(v));
}

const boost::json::value& requiredValue(const boost::json::object& o, std::string_view key) {
    // if_contains gives a null pointer for an absent key, which the overload below reports as
    // missing.
    return requiredValue(o.if_contains(key), key);
}

const boost::json::value& requiredValue(const boost::json::value* v, std::string_view key) {
    if (!v) {
        throw JsonDecodeError(JsonDecodeError::Kind::keyNotFound,
                              "the required key \"" + std::string(key) + "\" is missing");
    }
    // Null is told apart from a missing key by its own error kind, and tested only after the
    // pointer is known to be set.
    if (v->is_null()) {
        throw JsonDecodeError(JsonDecodeError::Kind::valueNotFound,
                              "the required key \"" + std::string(key) + "\" holds null");
    }
    return *v;
}

}  // namespace dorvik::json

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

namespace dorvik {

boost::json::value parseJsonText(std::string_view text, std::size_t maxDepth) {
    boost::system::error_code ec;
    boost::json::parse_options options;
    // Nesting beyond this limit comes back through the error code, like a syntax error.
    options.max_depth = maxDepth;
    // The tree is read once and dropped whole: an arena that the value owns spares a free per node.
    boost::json::value v = boost::json::parse(
        text, ec, boost::json::make_shared_resource<boost::json::monotonic_resource>(), options);
    if (ec) {
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted,
                              "the data is not valid JSON (" + ec.message() + ")");
    }
    // {"a":1,"a":2} has two colons outside strings but leaves one member in the tree, so the
    // counts differ and the text is searched. The search needs the same depth limit, or it could
    // stop before reaching the repeat.
    if (jsonMembersInTree(v) != jsonMembersInText(text))
        if (auto duplicate = findDuplicateJsonKey(text, maxDepth)) throw std::move(*duplicate);
    // The returned value shares ownership of the arena, so the memory lives as long as the tree
    // does.
    return v;
}

}  // namespace dorvik
