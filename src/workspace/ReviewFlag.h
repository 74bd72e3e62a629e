#pragma once
// The flags the review keys toggle (F, S, R, X, W). Only favorite and select exist on subclips.
namespace dorvik {

enum class ReviewFlag { favorite, select, reviewed, reject, speech };

}  // namespace dorvik
