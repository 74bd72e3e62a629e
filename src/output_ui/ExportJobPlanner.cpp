/*
 * Plans an export in two passes. The first, candidates, gathers the selected clips and subclips as
 * Pre entries and sorts them; planJobs then walks that order, numbers the entries, gives each a
 * free name and fills in its paths. Names are settled one row at a time against sets that start
 * from the existing files and grow with every row, so an earlier row keeps its name and a later
 * one gives way. The sets hold lower-cased text, while the paths keep the case of the chosen name.
 */
#include "output_ui/ExportJobPlanner.h"

#include "export/ExportNaming.h"
#include "model/Project.h"
#include "model/ExportedState.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace dorvik::ExportJobPlanner {

namespace fs = std::filesystem;

namespace {

// One selected item before it is named.
struct Pre {
    // The pointers lead into the project's own clips and subclips, so an entry is valid only while
    // that project stays alive and unchanged. A null subclip marks a whole-clip row, and the range
    // is then left empty.
    ExportRowKind kind = ExportRowKind::wholeClip;
    const VideoItem* parent = nullptr;
    const Subclip* subclip = nullptr;
    std::optional<double> inSeconds;
    std::optional<double> outSeconds;
};

// Compares clip ids as strings, so "10" comes before "9". When either side is a whole clip, the
// result is true only for whole clip against subclip; two whole clips of one id compare as equal,
// which keeps the strict ordering the sort requires.
bool rowPrecedes(const Pre& a, const Pre& b) {
    if (a.parent->id != b.parent->id) return a.parent->id < b.parent->id;
    if (!a.subclip || !b.subclip) return !a.subclip && b.subclip;
    return a.subclip->creationIndex < b.subclip->creationIndex;
}

std::vector<Pre> candidates(const Project& project, const Settings& settings) {
    std::vector<Pre> out;
    if (settings.includeWholeVideoSelects) {
        for (const VideoItem& clip : project.videos) {
            if (!clip.selectedForExport) continue;
            if (settings.exportNewOnly &&
                exported_state::isExportedAsIs(clip.exportedAt, clip.exportedStateHash, exported_state::ofClip(clip)))
                continue;
            out.push_back(Pre{ExportRowKind::wholeClip, &clip, nullptr, std::nullopt, std::nullopt});
        }
    }
    if (settings.includeSubclipSelects) {
        for (const VideoItem& clip : project.videos) {
            for (const Subclip& sub : clip.subclips) {
                // The parent clip's own flag is not consulted, so a selected subclip is exported
                // even when its clip is not selected.
                if (!sub.selectedForExport) continue;
                if (settings.exportNewOnly && exported_state::isExportedAsIs(sub.exportedAt, sub.exportedStateHash,
                                                                             exported_state::ofSubclip(clip, sub)))
                    continue;
                const auto [in, out_] =
                    subclipRange(sub.inSeconds, sub.outSeconds, settings.subclipHandleSeconds, clip.durationSeconds);
                out.push_back(Pre{ExportRowKind::subclip, &clip, &sub, in, out_});
            }
        }
    }
    // A stable sort leaves subclips with the same creation index in the order the project lists
    // them.
    std::stable_sort(out.begin(), out.end(), rowPrecedes);
    return out;
}

// Cuts at the last dot: "a.b.mov" gives "a.b", and a name without a dot is returned whole.
std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The stems of the names, by their lower-cased extension (".xml"; "" for a name without one): a file of the row's
// stem with that extension would take an existing name.
std::unordered_map<std::string, ExportNaming::Names> stemsByExtension(const ExportNaming::Names& names) {
    std::unordered_map<std::string, ExportNaming::Names> stems;
    for (const std::string& name : names) {
        const auto [stem, extension] = ExportNaming::splitStemExtension(name);
        stems[extension].insert(stem);
    }
    return stems;
}

// Uses find because operator[] would need a mutable map and would add an empty entry for an
// unknown extension.
bool holds(const std::unordered_map<std::string, ExportNaming::Names>& stems, const std::string& extension,
           const std::string& stem) {
    const auto found = stems.find(extension);
    return found != stems.end() && found->second.contains(stem);
}

}  // namespace

std::string trimSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::pair<double, double> subclipRange(double inSeconds, double outSeconds, double handleSeconds,
                                       double clipDurationSeconds) {
    const double widenedIn = inSeconds - handleSeconds;
    // A start that is not a number becomes 0, as does a negative one. For a range of 1 to 5 with
    // handles of 2 in a clip of 6 seconds, the result is 0 to 6.
    const double in = std::isnan(widenedIn) ? 0 : std::max(0.0, widenedIn);
    double out = outSeconds + handleSeconds;
    // A duration of 0 or less counts as unknown, and the end is then left uncapped.
    if (clipDurationSeconds > 0) out = std::min(out, clipDurationSeconds);
    return {in, out};
}

ExportNamingOptions presetOptions(NamingPreset preset, const ExportNamingOptions& current,
                                  const std::optional<std::string>& projectDisplayName) {
    using Numbering = ExportNamingOptions::NumberingMode;
    switch (preset) {
        case NamingPreset::keepOriginal:
            // The values are given by position, so they must follow the order ExportNamingOptions
            // expects.
            return ExportNamingOptions{true, std::nullopt, false, true, false, Numbering::off, true, false};
        case NamingPreset::projectNameNumber: {
            std::string base = projectDisplayName ? trimSpacesAndTabs(*projectDisplayName) : std::string();
            if (base.empty()) base = "Project";
            return ExportNamingOptions{false, base, false, false, false, Numbering::sequential, true, false};
        }
        case NamingPreset::custom:
            break;
    }
    return current;
}

std::vector<ExportRowJob> planJobs(const Project& project, const Settings& settings, const ExistingNames& existing) {
    if (!settings.outputFolder) return {};
    const fs::path& folder = *settings.outputFolder;
    const bool withHd = settings.outputMode == OutputMode::primaryAndHd;
    const bool forceMP4 =
        settings.outputMode == OutputMode::hdOnly || settings.mode == ExportBatch::Mode::accurateTranscode;

    // Lower-cased. A row's stem is reserved against later rows when a file besides the primary one takes it
    // (an HD copy, a camera sidecar), so those files never collide either; a sidecar stem only matters to
    // rows that carry a sidecar themselves. The folders' own files are taken from the start.
    ExportNaming::Names takenNames = existing.outputFolder;
    ExportNaming::Names hdStems;
    ExportNaming::Names sidecarStems;
    const auto existingStems = stemsByExtension(existing.outputFolder);
    const auto existingHdStems = stemsByExtension(existing.hdFolder);

    std::vector<ExportRowJob> rows;
    const std::vector<Pre> pres = candidates(project, settings);
    rows.reserve(pres.size());
    int n = 0;
    for (const Pre& pre : pres) {
        // Counts the entries left after filtering, starting at 1, so skipped items leave no gaps
        // in the numbers handed to the naming code.
        ++n;
        const VideoItem& clip = *pre.parent;
        // A subclip row never carries the clip's sidecar, and an empty sidecar path counts as
        // none.
        const bool withSidecar = !pre.subclip && clip.sidecarPath && !clip.sidecarPath->empty();

        ExportNaming::FileNameRequest request;
        request.kind = pre.kind;
        request.forceMP4 = forceMP4;
        request.sourceFileName = clip.fileName;
        if (pre.subclip) {
            request.subclipLabel = pre.subclip->label;
            request.subclipIndex = int(pre.subclip->creationIndex);
        }
        request.options = settings.naming;
        request.shootDate = project.shootDate;
        request.rowNumber = n;
        const std::string proposed = ExportNaming::makeFileName(request);

        // The extension keeps its case for the file to be written; the lowered form serves the
        // lookup in the existing names.
        const std::string sidecarExtension =
            withSidecar ? fs::path(*clip.sidecarPath).extension().string() : std::string();
        const std::string lowerSidecarExtension = text::lowered(sidecarExtension);
        // Captures by reference, so it sees what earlier rows reserved. A stem is refused if any
        // file the row would write is blocked: with HD on and "a.mp4" already in the HD folder,
        // "A.mov" is refused even though the output folder has no such name.
        const ExportNaming::IsTaken taken = [&](const std::string& lowerName, const std::string& lowerStem) {
            return takenNames.contains(lowerName) || hdStems.contains(lowerStem) ||
                   (withSidecar && (sidecarStems.contains(lowerStem) ||
                                    holds(existingStems, lowerSidecarExtension, lowerStem))) ||
                   (withHd && holds(existingHdStems, ".mp4", lowerStem));
        };
        const std::string name = ExportNaming::uniqueFileName(proposed, taken);
        // Must happen before the next pass, or the next row could be given the same name.
        takenNames.insert(text::lowered(name));
        const std::string stem = stemOf(name);
        // Reserves the stem whatever the extension: after "A.mov", a later "A.mp4" is refused,
        // since both would make "HD/A.mp4".
        if (withHd) hdStems.insert(text::lowered(stem));

        ExportRowJob row;
        // ExportRunRecord rebuilds these ids to find the exported items again, so the prefixes and
        // separators must stay the same in both places.
        row.id = pre.subclip ? "sub:" + clip.id + ":" + pre.subclip->id : "whole:" + clip.id;
        row.kind = pre.kind;
        row.sourcePath = clip.sourcePath;
        row.destinationPath = (folder / name).string();
        row.inSeconds = pre.inSeconds;
        row.outSeconds = pre.outSeconds;
        if (withHd) {
            const std::string hdName = stem + ".mp4";
            row.hdDestinationPath = (folder / "HD" / hdName).string();
            takenNames.insert(text::lowered(hdName));
        }
        if (withSidecar) {
            const std::string sidecarName = stem + sidecarExtension;
            row.sidecarSource = clip.sidecarPath;
            row.sidecarDestination = (folder / sidecarName).string();
            sidecarStems.insert(text::lowered(stem));
            takenNames.insert(text::lowered(sidecarName));
        }
        row.parentVideoId = clip.id;
        if (pre.subclip) row.subclipId = pre.subclip->id;
        row.originalFilename = clip.fileName;
        row.proposedName = name;
        // The grade comes from the parent clip, for subclip rows as well.
        row.colorAdjustment = clip.colorAdjustment;
        row.originalSourcePath = clip.originalSourcePath;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace dorvik::ExportJobPlanner
