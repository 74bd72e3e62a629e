#pragma once
// The exact text of a value, for caches keyed on whole records (the colour engine keys its baked grades on the
// grade): two values share a key only when every field is identical, numbers to the bit (0.0 and -0.0 differ,
// a NaN has a key). A described record keys on all its described fields, so a field added to the record is
// part of its key without anyone remembering to add it.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/StringEnum.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dorvik {

template <class T>
void appendRecordKey(std::string& key, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        key += v ? "1," : "0,";
    } else if constexpr (std::is_same_v<T, double>) {
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::hex).ptr;
        key.append(buffer, end);
        key += ',';
    } else if constexpr (std::is_integral_v<T>) {
        key += std::to_string(v);
        key += ',';
    } else if constexpr (std::is_same_v<T, std::string>) {
        // Length first, so that no text can run into the next field.
        key += std::to_string(v.size());
        key += ':';
        key += v;
        key += ',';
    } else if constexpr (StringEnum<T>) {
        appendRecordKey(key, std::string(toString(v)));
    } else if constexpr (std::is_same_v<T, Date>) {
        appendRecordKey(key, int64_t(v.time_since_epoch().count()));
    } else if constexpr (IsOptional<T>::value) {
        if (v) {
            key += '+';
            appendRecordKey(key, *v);
        } else {
            key += "-,";
        }
    } else if constexpr (DescribedRecord<T>) {
        key += '{';
        forEachField<T>([&](auto field) { appendRecordKey(key, v.*field.pointer); });
        key += '}';
    } else {
        static_assert(IsVector<T>::value, "no key for this type");
        key += '[';
        for (const auto& e : v) appendRecordKey(key, e);
        key += ']';
    }
}

template <class T>
std::string recordKey(const T& v) {
    std::string key;
    appendRecordKey(key, v);
    return key;
}

}  // namespace dorvik
