#pragma once
// The LUTs a hand-off package carries: every LUT id a clip of the plan names is copied from this machine's
// library into "luts" in the package folder, with a README on installing them. Best effort and silent.
#include "handoff/HandoffPlan.h"
#include "platform/base/OpenFolder.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik::SelectsHandoff {

// The README's text, UTF-8, without a final line feed.
extern const std::string_view kLutReadme;

// Copies "<id>.cube" for each distinct lutId of the plan's clips into "luts" in the open package folder, taking
// library files from `resolveLut`, and writes "README.txt" there when at least one copy was tried. "luts" is made
// and written through the package folder's descriptor, never through a link: one planted there receives nothing,
// and nothing there is replaced. Gives the LUTs found in the library but left out of the package, each as
// "<id>.cube: <why>" (every one of them when "luts" could not be made). Never throws.
std::vector<std::string> copyReferencedLUTs(
    const HandoffPlan& plan, const std::function<std::optional<std::filesystem::path>(const std::string&)>& resolveLut,
    const OpenFolder& package);

}  // namespace dorvik::SelectsHandoff
