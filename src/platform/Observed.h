#pragma once
// One observed value of a state object, declared once: read it with `value()`, write it with
// `value.set(v)`; the owner's `changed` is sent only when the value really changes.
#include "platform/ObservedState.h"

#include <utility>

namespace dorvik {

template <class T>
class Observed {
public:
    explicit Observed(ObservedState* owner, T initial = T{}) : owner_(owner), value_(std::move(initial)) {}
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    const T& operator()() const { return value_; }
    // True when the value changed (and the owner told its listeners).
    bool set(T value) {
        if (value_ == value) return false;
        value_ = std::move(value);
        emit owner_->changed();
        return true;
    }

private:
    ObservedState* owner_;
    T value_;
};

}  // namespace dorvik
