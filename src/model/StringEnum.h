#pragma once
// Enumerations stored as fixed strings. Each one specialises EnumStrings with its type name and a table of
// (value, stored string) pairs in the order of its list of all values:
//
//   template <> struct EnumStrings<OutputMode> {
//       static constexpr std::string_view name = "OutputMode";
//       static constexpr std::array table{std::pair{OutputMode::primaryOnly, std::string_view("primary-only")}, ...};
//   };
//
// toString gives the stored string; enumFromString looks a text up exactly (case-sensitive, no trimming).
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace dorvik {

template <class E>
struct EnumStrings;

template <class E>
concept StringEnum = requires {
    EnumStrings<E>::table;
};

template <StringEnum E>
constexpr std::string_view toString(E e) {
    for (const auto& [value, text] : EnumStrings<E>::table) {
        if (value == e) return text;
    }
    return {};
}

template <StringEnum E>
constexpr std::optional<E> enumFromString(std::string_view text) {
    for (const auto& [value, stored] : EnumStrings<E>::table) {
        if (stored == text) return value;
    }
    return std::nullopt;
}

// Every value, in the enumeration's list order.
template <StringEnum E>
constexpr auto allValues() {
    std::array<E, EnumStrings<E>::table.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumStrings<E>::table[i].first;
    return out;
}

}  // namespace dorvik
