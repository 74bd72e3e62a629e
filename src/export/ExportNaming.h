#pragma once
// The names an export or a hand-off package gives its media files: cleaning a name component, finding the
// camera's file number, composing a name from the user's naming options and making it unique in its folder.
// Pure functions; only the last resort of uniqueFileName reads the clock.
#include "export/ExportRowKind.h"
#include "model/ExportNamingOptions.h"
#include "model/Iso8601Date.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace dorvik::ExportNaming {

// Stem and extension, the extension being the text from the last "." (included): "clip.take2.mov" gives
// ("clip.take2", ".mov"), ".mov" gives ("", ".mov"), "Clip" gives ("Clip", "").
std::pair<std::string, std::string> splitStemExtension(const std::string& name);

// Drops "/", ":", "\" and control characters, folds white-space runs into one space, trims, removes leading
// dots; "." and ".." become empty.
std::string sanitizeComponent(const std::string& text);

// The camera's file number at the end of the stem ("C0001", "A012", "1234"): an upper-case letter and at least
// three digits, or at least three digits, at the start of the stem or after "_" or "-".
std::optional<std::string> originalFileNumber(const std::string& fileName);

struct FileNameRequest {
    ExportRowKind kind = ExportRowKind::wholeClip;
    bool forceMP4 = false;
    std::string sourceFileName;
    std::optional<std::string> subclipLabel;
    std::optional<int> subclipIndex;
    ExportNamingOptions options;
    std::optional<std::string> shootDate;
    int rowNumber = 1;  // from 1
};

// The file name (with extension, never empty) the options give a row.
std::string makeFileName(const FileNameRequest& request);

using Names = std::unordered_set<std::string>;
using Clock = Date (*)();

// `proposed`, or "<stem> (n)<ext>" for the first n = 2…9999 whose lower-cased name is not among `takenNames`
// and whose lower-cased stem is not among `takenStems` (both sets hold lower-cased entries). Past 9999 the
// number is the current time in whole seconds since 1970, raised until that name is free as well.
std::string uniqueFileName(const std::string& proposed, const Names& takenNames, const Names& takenStems,
                           Clock now = &std::chrono::system_clock::now);

// The same over a test of the caller's own, given a candidate's lower-cased name and lower-cased stem.
using IsTaken = std::function<bool(const std::string& lowerName, const std::string& lowerStem)>;
std::string uniqueFileName(const std::string& proposed, const IsTaken& taken,
                           Clock now = &std::chrono::system_clock::now);

}  // namespace dorvik::ExportNaming
