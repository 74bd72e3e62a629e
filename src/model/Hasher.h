#pragma once
// Order-sensitive hash mixing for the document records; hashValue(record) hashes a whole one. Optional values
// mix 0 when absent and 1 then the value when present; 0.0 and -0.0 mix alike so that hashing agrees with
// numeric equality.
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/DescribedRecord.h"
#include "model/JSONValue.h"
#include "model/StringEnum.h"

namespace dorvik {

// A vector or the clip list: sized and iterable, and neither a text, a JSON object nor a record.
template <class L>
concept ListOfValues = !DescribedRecord<L> && !std::is_convertible_v<const L&, std::string_view> &&
                       !std::is_same_v<L, JSONObject> && requires(const L& l) {
    l.begin(), l.end(), l.size();
};

class Hasher {
public:
    void mix(uint64_t v) {
        // 64-bit variant of boost::hash_combine's mixing with a multiply-xorshift finaliser.
        state_ ^= v + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
        state_ *= 0xbf58476d1ce4e5b9ULL;
        state_ ^= state_ >> 31;
    }
    void mix(bool v) { mix(uint64_t(v ? 1 : 0)); }
    void mix(int v) { mix(uint64_t(int64_t(v))); }
    void mix(int64_t v) { mix(uint64_t(v)); }
    void mix(double v) { mix(v == 0.0 ? uint64_t(0) : std::bit_cast<uint64_t>(v)); }
    void mix(std::string_view s) {
        // FNV-1a over the bytes, then the length so that adjacent texts cannot shift into one another.
        uint64_t h = 0xcbf29ce484222325ULL;
        for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
        mix(h);
        mix(uint64_t(s.size()));
    }
    void mix(const char* s) { mix(std::string_view(s)); }
    void mix(std::chrono::system_clock::time_point t) { mix(int64_t(t.time_since_epoch().count())); }

    template <StringEnum E>
    void mix(E e) {
        mix(toString(e));
    }

    // JSONValue mixes its own hash; a bare JSON object hashes regardless of member order.
    template <class T>
    requires requires(const T& t) { t.hash(); }
    void mix(const T& v) { mix(uint64_t(v.hash())); }
    void mix(const JSONObject& object) { mix(uint64_t(JSONValue::hashObject(object))); }

    // A described record mixes its fields in declaration order.
    template <DescribedRecord T>
    void mix(const T& record) {
        forEachField<T>([&](auto field) { mix(record.*field.pointer); });
    }

    // A list (a vector, the clip list) mixes its length, then each element.
    template <ListOfValues L>
    void mix(const L& list) {
        mix(uint64_t(list.size()));
        for (const auto& e : list) mix(e);
    }

    template <class T>
    void mix(const std::optional<T>& v) {
        if (!v) {
            mix(uint64_t(0));
        } else {
            mix(uint64_t(1));
            mix(*v);
        }
    }

    std::size_t result() const { return std::size_t(state_); }

private:
    uint64_t state_ = 0;
};

// A hash of a record that agrees with its equality.
template <class T>
std::size_t hashValue(const T& v) {
    Hasher h;
    h.mix(v);
    return h.result();
}

// The std::hash of a described record whose equality compares every described field:
//   template <> struct std::hash<dorvik::HandoffRowOutcome> : dorvik::DescribedHash<dorvik::HandoffRowOutcome> {};
template <DescribedRecord T>
struct DescribedHash {
    std::size_t operator()(const T& v) const { return hashValue(v); }
};

}  // namespace dorvik
