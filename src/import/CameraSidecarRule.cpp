#include "import/CameraSidecarRule.h"

#include "import/ImportScanner.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace dorvik {

namespace fs = std::filesystem;

namespace {

// The stem without the " (n)" that a name taken in its folder gets ("C0001 (2)" → "C0001"); none without one.
std::optional<std::string> unnumbered(const std::string& stem) {
    if (!stem.ends_with(')')) return std::nullopt;
    const auto open = stem.rfind(" (");
    if (open == std::string::npos || open + 3 > stem.size() - 1) return std::nullopt;
    const std::string_view number(stem.data() + open + 2, stem.size() - open - 3);
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return stem.substr(0, open);
}

// The names the clip's camera may have given it: its file's stem and the stem of the file it was copied from,
// each also without the number a taken name got on the way.
std::vector<std::string> cameraNames(const CameraSidecarRule::Clip& clip) {
    std::vector<std::string> names;
    const auto add = [&names](const fs::path& file) {
        const std::string stem(ImportScanner::stem(file.filename().string()));
        names.push_back(stem);
        if (auto bare = unnumbered(stem)) names.push_back(std::move(*bare));
    };
    add(clip.file);
    if (clip.original) add(*clip.original);
    return names;
}

}  // namespace

CameraSidecarRule::Verdict CameraSidecarRule::judge(const fs::path& sidecar, const Clip& clip) {
    Verdict verdict;
    const std::string name = sidecar.filename().string();
    const std::optional<SidecarType> type = ImportScanner::sidecarType(ImportScanner::extension(name));
    if (!type) {
        verdict.refusal = Refusal::notASidecar;
        return verdict;
    }
    verdict.type = *type;
    const std::string clipStem(ImportScanner::stem(clip.file.filename().string()));
    if (!ImportScanner::sidecarStemMatches(clipStem, ImportScanner::stem(name))) {
        verdict.refusal = Refusal::nameNotTheClips;
        return verdict;
    }
    verdict.file = ImportScanner::openSidecar(sidecar);
    // A plain file that cannot be opened (no permission) has no content to show it is the clip's.
    if (!verdict.file && !ImportScanner::isAcceptableSidecarFile(sidecar)) {
        verdict.refusal = Refusal::notAPlainFile;
        return verdict;
    }
    if (verdict.file) verdict.content = ImportScanner::readSidecar(verdict.file);
    const std::vector<std::string> names = cameraNames(clip);
    const bool named = verdict.content && std::any_of(names.begin(), names.end(), [&](const std::string& stem) {
                           return ImportScanner::sidecarContentMatches(*verdict.content, *type, stem);
                       });
    if (!named) verdict.refusal = Refusal::contentNotTheClips;
    return verdict;
}

std::string CameraSidecarRule::reason(Refusal refusal) {
    switch (refusal) {
    case Refusal::notASidecar: return "not a camera sidecar (xml/xmp/json)";
    case Refusal::nameNotTheClips: return "its name does not belong to the clip";
    case Refusal::notAPlainFile: return "not a plain file under 8MB";
    case Refusal::contentNotTheClips: return "its content does not look like camera metadata for the clip";
    }
    return {};
}

}  // namespace dorvik
