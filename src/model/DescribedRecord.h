#pragma once
// A record names its fields once, right after the struct:
//
//   BOOST_DESCRIBE_STRUCT(Subclip, (), (id, sourceVideoId, label, ...))
//
// and its JSON writing (JsonWriter), reading (json::read), hashing (Hasher) and cache keys (RecordKey) walk that
// list in its order, which is therefore the stored key order. A field of type std::optional is left out when
// absent and may be missing or null when read; every other field is required. A field the list forgets fails
// the build (the list is checked against the struct's own field count).
#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/core.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dorvik {

template <class T>
concept DescribedRecord = boost::describe::has_describe_members<T>::value;

template <class T>
using RecordFields = boost::describe::describe_members<T, boost::describe::mod_public>;

template <class T>
inline constexpr std::size_t recordFieldCount = boost::mp11::mp_size<RecordFields<T>>::value;

// Calls f(descriptor) for each described field in declaration order; the descriptor has `name` and `pointer`.
template <DescribedRecord T, class F>
constexpr void forEachField(F&& f) {
    static_assert(boost::pfr::tuple_size_v<T> == recordFieldCount<T>,
                  "every field of a record must be named in its BOOST_DESCRIBE_STRUCT");
    boost::mp11::mp_for_each<RecordFields<T>>(f);
}

// The stored keys, in declaration order.
template <DescribedRecord T>
inline constexpr std::array<std::string_view, recordFieldCount<T>> recordFieldNames = [] {
    std::array<std::string_view, recordFieldCount<T>> keys{};
    std::size_t i = 0;
    forEachField<T>([&](auto field) { keys[i++] = field.name; });
    return keys;
}();

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

}  // namespace dorvik
