#pragma once
// A value that differs from the one given, for tests that change each described field of a record in turn:
// a flag flips, a number moves by a quarter, a text grows, an enumeration takes another value, an optional
// field that is present goes absent and an absent one becomes present, a date moves by a millisecond, a list
// grows by one element and a record changes its first field.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/StringEnum.h"

#include <chrono>
#include <string>
#include <type_traits>

namespace dorvik::test {

template <class V>
V perturbedValue(const V& v) {
    if constexpr (std::is_same_v<V, bool>) {
        return !v;
    } else if constexpr (std::is_floating_point_v<V>) {
        return v + 0.25;
    } else if constexpr (std::is_integral_v<V>) {
        return v + 1;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return v + "x";
    } else if constexpr (StringEnum<V>) {
        const auto all = allValues<V>();
        return all[0] == v ? all[1] : all[0];
    } else if constexpr (std::is_same_v<V, Date>) {
        return v + std::chrono::milliseconds(1);
    } else if constexpr (IsVector<V>::value) {
        V longer = v;
        longer.emplace_back();
        return longer;
    } else if constexpr (DescribedRecord<V>) {
        V changed = v;
        bool first = true;
        forEachField<V>([&](auto field) {
            if (first) changed.*field.pointer = perturbedValue(v.*field.pointer);
            first = false;
        });
        return changed;
    } else {
        static_assert(IsOptional<V>::value, "no perturbation for this type");
        return v ? V{} : V{typename V::value_type{}};
    }
}

}  // namespace dorvik::test
