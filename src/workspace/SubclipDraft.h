#pragma once
// The in and out marks of the subclip being drawn or edited, in seconds of the clip. They move on every
// bracket drag and mark key, so only what shows them listens here.
#include "platform/Observed.h"

#include <optional>

namespace dorvik {

class SubclipDraft : public ObservedState {
public:
    struct Marks {
        std::optional<double> in;
        std::optional<double> out;
        bool operator==(const Marks&) const = default;
    };

    using ObservedState::ObservedState;

    Observed<Marks> marks{this};

    const std::optional<double>& in() const { return marks().in; }
    const std::optional<double>& out() const { return marks().out; }
    // Raw writes of both marks, one notice (the clamped writes are ProjectLoadedView's setDraftIn / setDraftOut).
    void setMarks(std::optional<double> in, std::optional<double> out) { marks.set({in, out}); }
};

}  // namespace dorvik
