/*
 * Builds file names by working on decoded code points: UTF-8 text is decoded, filtered or trimmed
 * as an array of code points, then encoded again, so a multi-byte character is never cut.
 * Composing a name collects tokens in a fixed order from the options, joins the non-empty ones
 * with "_", cleans the result and adds the extension last. Making it unique is a separate step on
 * the finished name, which needs a test of what is taken. Nothing here touches the disk or keeps
 * state between calls.
 */
#include "export/ExportNaming.h"

#include "platform/base/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <vector>

namespace dorvik::ExportNaming {

namespace {

// U8_NEXT moves the index past what it read even when the bytes are malformed, so the loop always
// ends; each malformed sequence becomes U+FFFD instead of failing the name.
std::vector<UChar32> scalars(const std::string& text) {
    std::vector<UChar32> out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

std::string utf8(const std::vector<UChar32>& cs, std::size_t begin, std::size_t end) {
    std::string out;
    for (std::size_t k = begin; k < end; ++k) {
        char buffer[U8_MAX_LENGTH];
        int32_t n = 0;
        UBool failed = false;
        U8_APPEND(buffer, n, U8_MAX_LENGTH, cs[k], failed);
        if (!failed) out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// What a trim removes: the Unicode space separators and the tab.
bool isTrimmable(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Narrows the range from both ends without copying; a range of nothing but spaces comes back
// empty, with begin equal to end.
std::pair<std::size_t, std::size_t> trimmedRange(const std::vector<UChar32>& cs, std::size_t begin,
                                                 std::size_t end) {
    while (begin < end && isTrimmable(cs[begin])) ++begin;
    while (end > begin && isTrimmable(cs[end - 1])) --end;
    return {begin, end};
}

std::string trimSpaces(const std::string& text) {
    const auto cs = scalars(text);
    const auto [b, e] = trimmedRange(cs, 0, cs.size());
    return utf8(cs, b, e);
}

std::string threeDigits(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%03d", n);
    return buffer;
}

}  // namespace

std::pair<std::string, std::string> splitStemExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string sanitizeComponent(const std::string& text) {
    std::vector<UChar32> kept;
    for (UChar32 c : scalars(text)) {
        // This runs before the folding, so a tab or line break vanishes instead of becoming a
        // space: "a", tab, "b" gives "ab".
        if (c == '/' || c == ':' || c == '\\' || c < 32 || c == 127) continue;
        kept.push_back(c);
    }
    // A run of white space becomes one space.
    std::vector<UChar32> folded;
    folded.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (u_isUWhiteSpace(kept[k])) {
            while (k + 1 < kept.size() && u_isUWhiteSpace(kept[k + 1])) ++k;
            folded.push_back(' ');
        } else {
            folded.push_back(kept[k]);
        }
    }
    auto [b, e] = trimmedRange(folded, 0, folded.size());
    while (b < e && folded[b] == '.') ++b;
    // Removing the dots can expose a space, so the range is trimmed again: "... clip" becomes
    // "clip".
    std::tie(b, e) = trimmedRange(folded, b, e);
    std::string out = utf8(folded, b, e);
    // Dots can still be left after a space: ". ." loses its first dot, then the space, and arrives
    // here as ".", which would name a folder.
    if (out == "." || out == "..") return {};
    return out;
}

// The digits are counted back from the end of the stem, so the 4 of ".mp4" plays no part.
// "IMG_1234" gives "1234" and "A001_C002" gives "C002"; "ABC1234" gives nothing, as neither "C"
// nor the digits follow a separator.
std::optional<std::string> originalFileNumber(const std::string& fileName) {
    const auto cs = scalars(splitStemExtension(fileName).first);
    std::size_t digitsBegin = cs.size();
    while (digitsBegin > 0 && u_isdigit(cs[digitsBegin - 1])) --digitsBegin;
    if (cs.size() - digitsBegin < 3) return std::nullopt;
    const auto separatedAt = [&](std::size_t start) { return start == 0 || cs[start - 1] == '_' || cs[start - 1] == '-'; };
    // A letter before the digits is part of the number; the digits alone only count after a separator.
    if (digitsBegin > 0 && cs[digitsBegin - 1] >= 'A' && cs[digitsBegin - 1] <= 'Z' && separatedAt(digitsBegin - 1)) {
        return utf8(cs, digitsBegin - 1, cs.size());
    }
    if (separatedAt(digitsBegin)) return utf8(cs, digitsBegin, cs.size());
    return std::nullopt;
}

std::string makeFileName(const FileNameRequest& r) {
    const auto [stem, sourceExtension] = splitStemExtension(r.sourceFileName);
    const std::string extension = r.forceMP4 ? ".mp4" : sourceExtension;
    const auto& options = r.options;
    // A forced MP4 can't keep the source's name, since its extension changes, so such a row goes
    // on to the tokens.
    if (!r.forceMP4 && r.kind == ExportRowKind::wholeClip && options.keepOriginalForWholeVideos) {
        return sanitizeComponent(r.sourceFileName);
    }

    std::vector<std::string> tokens;
    if (options.includeShootDate && r.shootDate) tokens.push_back(*r.shootDate);
    if (options.baseName) {
        const auto base = trimSpaces(*options.baseName);
        if (!base.empty()) tokens.push_back(sanitizeComponent(base));
    }
    const auto fileNumber = originalFileNumber(r.sourceFileName);
    switch (options.numberingMode) {
    case ExportNamingOptions::NumberingMode::off:
        if (options.includeOriginalFileNumber && fileNumber) tokens.push_back(*fileNumber);
        break;
    case ExportNamingOptions::NumberingMode::originalFileNumber:
        // A source without a camera number falls back to its row number, so row 7 gets "007";
        // three digits is a minimum width, and row 1000 keeps all four.
        tokens.push_back(fileNumber ? *fileNumber : threeDigits(r.rowNumber));
        break;
    case ExportNamingOptions::NumberingMode::sequential:
        tokens.push_back(threeDigits(r.rowNumber));
        if (options.includeOriginalFileNumber && fileNumber) tokens.push_back(*fileNumber);
        break;
    }
    if (options.includeOriginalFilename) tokens.push_back(stem);
    if (r.kind == ExportRowKind::subclip && options.includeSubclipLabel) {
        const auto label = r.subclipLabel ? trimSpaces(*r.subclipLabel) : std::string();
        tokens.push_back(!label.empty() ? sanitizeComponent(label)
                                        : "subclip-" + std::to_string(r.subclipIndex.value_or(0)));
    }
    if (options.includeSelectType) tokens.push_back(r.kind == ExportRowKind::subclip ? "subclip" : "select");

    std::string joined;
    for (const auto& token : tokens) {
        // A token can be empty after cleaning, such as a base name of only "/"; skipping it avoids
        // a doubled "_".
        if (token.empty()) continue;
        if (!joined.empty()) joined += '_';
        joined += token;
    }
    // The shoot date and the stem went in uncleaned, so the joined name is cleaned as a whole.
    std::string name = sanitizeComponent(joined);
    if (name.empty()) name = sanitizeComponent(stem);
    if (name.empty()) name = "untitled";
    return name + extension;
}

std::string uniqueFileName(const std::string& proposed, const Names& takenNames, const Names& takenStems,
                           Clock now) {
    const IsTaken taken = [&](const std::string& lowerName, const std::string& lowerStem) {
        return takenNames.contains(lowerName) || takenStems.contains(lowerStem);
    };
    return uniqueFileName(proposed, taken, now);
}

// The number goes between stem and extension: "clip.mov" becomes "clip (2).mov". As the stem is
// tested too, a caller can have "clip.mp4" moved on because "clip.mov" holds the stem.
std::string uniqueFileName(const std::string& proposed, const IsTaken& taken, Clock now) {
    const auto split = splitStemExtension(proposed);
    const std::string& stem = split.first;
    const std::string& extension = split.second;
    const auto isFree = [&](const std::string& candidateStem) {
        // Both forms are lower-cased, so names differing only in case count as the same; `taken`
        // must compare against lower-cased entries.
        return !taken(text::lowered(candidateStem + extension), text::lowered(candidateStem));
    };
    if (isFree(stem)) return proposed;
    for (int n = 2; n <= 9999; ++n) {
        auto candidate = stem + " (" + std::to_string(n) + ")";
        if (isFree(candidate)) return candidate + extension;
    }
    // The time stamp is tested like the numbers: a taken one moves on to the next second's name.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
    // Ends only once `taken` accepts a candidate, so a test that refuses every name would never
    // return.
    while (true) {
        auto candidate = stem + " (" + std::to_string(seconds) + ")";
        if (isFree(candidate)) return candidate + extension;
        ++seconds;
    }
}

}  // namespace dorvik::ExportNaming
