/*
 * Derives what the preview shows from the rows and holds no state of its own. ResultsCounts::of
 * makes one pass over the rows, and the summary, count text, button state and bulk tooltip are
 * read from its result, so they agree with one another. The per-row functions work from a single
 * row's status and switches. chooseMode is the one function here that changes the view model.
 */
#include "import_ui/ImportPreviewTexts.h"

#include "import_ui/ImportViewModel.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <system_error>

namespace dorvik::import_stage {

const char* sourceSymbol(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error) && !error ? "folder" : "doc";
}

bool scanEnabled(const std::vector<std::filesystem::path>& sources) { return !sources.empty(); }

ResultsCounts ResultsCounts::of(std::size_t scannedCount, const std::vector<ImportPreviewRow>& rows) {
    ResultsCounts c;
    c.found = scannedCount;
    c.rows = rows.size();
    std::size_t includedSpeech = 0, includedAuto = 0;
    for (const ImportPreviewRow& row : rows) {
        // Counted before the skip below, since rows already imported are normally not included.
        if (row.status == CollisionStatus::alreadyImported) ++c.alreadyImported;
        if (!row.included) continue;
        ++c.included;
        if (!row.hasSpeech) continue;
        ++includedSpeech;
        if (row.autoTranscribeOnImport) ++includedAuto;
    }
    c.anyIncludedSpeech = includedSpeech > 0;
    // The guard matters when nothing is included: 0 == 0 would show the bulk switch as on. With
    // two included rows that both have speech and one that auto-transcribes, bulkSpeech is true
    // and bulkAutoTranscribe false.
    c.bulkSpeech = c.included > 0 && includedSpeech == c.included;
    c.bulkAutoTranscribe = includedSpeech > 0 && includedAuto == includedSpeech;
    return c;
}

std::string summaryLine(const ResultsCounts& c) {
    std::string line = "Found " + std::to_string(c.found) + " video" + (c.found == 1 ? "" : "s");
    if (c.alreadyImported > 0) return line + " \u00B7 " + std::to_string(c.alreadyImported) + " already imported.";
    return line + ".";
}

std::string includedCountText(const ResultsCounts& c) {
    return std::to_string(c.included) + " of " + std::to_string(c.rows) + " included";
}

bool beginImportEnabled(const ResultsCounts& c) { return c.included > 0; }

std::string bulkAutoTranscribeToolTip(const ResultsCounts& c) {
    return c.anyIncludedSpeech ? "Enqueue a transcription job for each clip marked Contains speech as soon as the "
                                 "import has fully committed."
                               : "Mark at least one clip Contains speech first.";
}

std::optional<std::string> collisionBadge(CollisionStatus status) {
    switch (status) {
    case CollisionStatus::ok: return std::nullopt;
    case CollisionStatus::renamed: return "renamed";
    case CollisionStatus::alreadyImported: return "already imported";
    case CollisionStatus::notImportable: return "not importable";
    }
    return std::nullopt;
}

std::string sourceFileName(const ImportPreviewRow& row) {
    return text::escapeControlBytes(row.source.path.filename().native());
}

std::optional<std::string> shownProposedName(const ImportPreviewRow& row) {
    // Compared before escaping, so a name that only looks different once escaped isn't shown as a
    // proposed change.
    if (row.proposedName == row.source.path.filename().native()) return std::nullopt;
    return text::escapeControlBytes(row.proposedName);
}

std::optional<std::string> notImportableReason(const ImportPreviewRow& row) {
    // An already imported row without sameFootageAs matches a clip in the project, not another row
    // of the scan, and falls through to no note.
    if (row.status == CollisionStatus::alreadyImported && row.sameFootageAs)
        return "The same footage is imported from " + text::escapeControlBytes(row.sameFootageAs->native()) + ".";
    if (row.status != CollisionStatus::notImportable) return std::nullopt;
    return row.source.notImportable;
}

// Rows that are ok or renamed can be switched; rowOpacity dims the others by the same test.
bool includeEnabled(const ImportPreviewRow& row) {
    return row.status != CollisionStatus::alreadyImported && row.status != CollisionStatus::notImportable;
}

double rowOpacity(const ImportPreviewRow& row) { return includeEnabled(row) ? 1.0 : 0.5; }

std::string rowAutoTranscribeToolTip(const ImportPreviewRow& row) {
    return row.hasSpeech ? "Auto-transcribe this clip when the import commits." : "Check Contains speech first.";
}

void chooseMode(ImportViewModel& vm, SourceImportMode mode) {
    // The mode has to be set first, because buildPreviewRows reads it to decide whether names are
    // claimed in the destination folder.
    if (vm.mode() != mode) vm.setMode(mode);
    vm.setPreviewRows(vm.buildPreviewRows());
}

}  // namespace dorvik::import_stage
