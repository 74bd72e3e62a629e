/*
 * Hashes, writes and reads open-ended JSON values by walking them recursively. Each of the three
 * operations has a form for any value and one for a bare object, and the two call each other for
 * nested data. Writing and hashing pick their branch from the case the variant holds, while
 * reading picks it from the kind the parser stored.
 */
#include "model/JSONValue.h"

#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

std::size_t JSONValue::hash() const {
    Hasher h;
    // The case goes in first, so that int 1 and true start from different input. Null has no
    // payload and adds nothing more.
    h.mix(uint64_t(v_.index()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
            } else if constexpr (std::is_same_v<T, Array>) {
                // Elements are mixed in sequence after their count, so unlike an object's members
                // their order matters.
                h.mix(uint64_t(x.size()));
                for (const auto& e : x) h.mix(uint64_t(e.hash()));
            } else if constexpr (std::is_same_v<T, Object>) {
                h.mix(uint64_t(hashObject(x)));
            } else {
                h.mix(x);
            }
        },
        v_);
    return h.result();
}

std::size_t JSONValue::hashObject(const Object& object) {
    // Sum of member hashes: independent of the order members are visited in.
    uint64_t sum = 0;
    for (const auto& [k, e] : object) {
        // A hasher of its own ties each key to its value before the sum: {"a":1,"b":2} and
        // {"a":2,"b":1} add up different member hashes. The unsigned sum may wrap without harm.
        Hasher m;
        m.mix(k);
        m.mix(uint64_t(e.hash()));
        sum += m.result();
    }
    Hasher h;
    h.mix(uint64_t(object.size()));
    h.mix(sum);
    return h.result();
}

void JSONValue::writeObject(JsonWriter& w, const Object& object) {
    w.beginObject();
    for (const auto& [k, e] : object) {
        w.key(k);
        e.writeJson(w);
    }
    w.endObject();
}

JSONValue::Object JSONValue::objectFromJson(const boost::json::value& v) {
    const auto& object = json::asObject(v);
    // Members are gathered in a plain sequence, still in the parser's order; the map takes over
    // the same storage below.
    Object::sequence_type members;
    members.reserve(object.size());
    for (const auto& member : object) {
        try {
            members.emplace_back(std::string(member.key()), fromJson(member.value()));
        } catch (JsonDecodeError& e) {
            // The error gains its path from the inside out: a failure in element 2 of the array
            // under "a" is first "[2]", then "a[2]".
            e.prependKey(member.key());
            throw;
        }
    }
    // Sorted once here, so a large object costs n log n, not n inserts into the middle.
    Object out;
    // adopt_sequence sorts by key and would drop repeats, but a parsed object already holds each
    // key once, so no member is lost here.
    out.adopt_sequence(std::move(members));
    return out;
}

void JSONValue::writeJson(JsonWriter& w) const {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                w.nullValue();
            } else if constexpr (std::is_same_v<T, Array>) {
                w.beginArray();
                for (const auto& e : x) e.writeJson(w);
                w.endArray();
            } else if constexpr (std::is_same_v<T, Object>) {
                writeObject(w, x);
            } else {
                w.value(x);
            }
        },
        v_);
}

JSONValue JSONValue::fromJson(const boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return JSONValue();
        case boost::json::kind::bool_:
            return JSONValue(v.get_bool());
        case boost::json::kind::int64:
            return JSONValue(v.get_int64());
        case boost::json::kind::uint64:
            // Beyond the 64-bit signed range an integer reads as the floating-point number it is.
            if (v.get_uint64() <= uint64_t(INT64_MAX)) return JSONValue(int64_t(v.get_uint64()));
            return JSONValue(double(v.get_uint64()));
        case boost::json::kind::double_:
            return JSONValue(v.get_double());
        case boost::json::kind::string:
            return JSONValue(std::string(v.get_string()));
        case boost::json::kind::array: {
            const auto& a = v.get_array();
            Array out;
            out.reserve(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                try {
                    out.push_back(fromJson(a[i]));
                } catch (JsonDecodeError& e) {
                    // The same error object is changed in place and rethrown, so its kind and
                    // detail survive while the path grows.
                    e.prependIndex(i);
                    throw;
                }
            }
            return JSONValue(std::move(out));
        }
        case boost::json::kind::object:
            return JSONValue(objectFromJson(v));
    }
    // Each case above returns, so this is reached only by a kind outside the enumeration.
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "Unsupported JSON value");
}

}  // namespace dorvik
