#pragma once
// What the sources and results stages of the import sheet show, worked out from the model's values so that
// the widgets only place it: counts, summary texts, badges, tooltips, enablement and the file-size text.
#include "import/ImportPreviewRow.h"
#include "model/SourceImportMode.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {
class ImportViewModel;
}

namespace dorvik::import_stage {

// "folder" for a directory, else "doc" (also when the kind cannot be read); asked afresh on every call.
const char* sourceSymbol(const std::filesystem::path& path);
bool scanEnabled(const std::vector<std::filesystem::path>& sources);

// The values the results stage derives from the rows on every redraw.
struct ResultsCounts {
    std::size_t found = 0;            // scanned videos
    std::size_t alreadyImported = 0;  // rows already in the project
    std::size_t included = 0;
    std::size_t rows = 0;
    bool anyIncludedSpeech = false;   // some included row has speech
    bool bulkSpeech = false;          // some row included, and every included row has speech
    bool bulkAutoTranscribe = false;  // some included row has speech, and every such row auto-transcribes

    static ResultsCounts of(std::size_t scannedCount, const std::vector<ImportPreviewRow>& rows);
    friend bool operator==(const ResultsCounts&, const ResultsCounts&) = default;
};

// "Found 12 videos · 3 already imported." / "Found 1 video."
std::string summaryLine(const ResultsCounts& counts);
// "4 of 12 included"
std::string includedCountText(const ResultsCounts& counts);
bool beginImportEnabled(const ResultsCounts& counts);
std::string bulkAutoTranscribeToolTip(const ResultsCounts& counts);

// The badge after a row's name: none for ok, else "renamed", "already imported" or "not importable".
std::optional<std::string> collisionBadge(CollisionStatus status);
// The last component of the source file, and the proposed name when it differs from it, each with its control
// characters and stray bytes escaped.
std::string sourceFileName(const ImportPreviewRow& row);
std::optional<std::string> shownProposedName(const ImportPreviewRow& row);
// The note after a row's badge: why a not importable row cannot be imported, or, for a row whose footage an
// earlier row of the scan imports, that row's file ("The same footage is imported from /cards/A/C0001.MP4.");
// none for the other rows.
std::optional<std::string> notImportableReason(const ImportPreviewRow& row);
bool includeEnabled(const ImportPreviewRow& row);
double rowOpacity(const ImportPreviewRow& row);
std::string rowAutoTranscribeToolTip(const ImportPreviewRow& row);

// The mode picker: sets the mode when it differs, then rebuilds the rows in every case, so every earlier
// choice returns to its default and collisions are worked out for the mode.
void chooseMode(ImportViewModel& vm, SourceImportMode mode);

inline constexpr const char* kRowSpeechToolTip = "Mark this clip as containing speech worth transcribing.";

}  // namespace dorvik::import_stage
