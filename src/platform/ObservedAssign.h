#pragma once
// The rule of `Observed<T>::set` for a view model's plain field with a signal of its own: set the field
// only when the value differs, and say so, so the caller notifies only on a real change.
#include <utility>

namespace dorvik {

// Sets `field` to `value` unless they are equal; true when it changed.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}  // namespace dorvik
