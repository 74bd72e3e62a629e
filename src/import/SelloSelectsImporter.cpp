/*
 * Passes the file through a series of gates, then walks its clips once. importSelects limits the
 * size, reads the bytes, screens nesting and token count on the raw text, decodes the manifest and
 * checks format, version and clip count; a gate that fails throws an ImportError carrying the text
 * for the user. In the clip pass an entry ends as blocked, dropped as a repeat, missing, or a
 * VideoItem, and the decision counters count only the VideoItems. Blocked and missing entries
 * don't stop the import unless no VideoItem is left at the end.
 */
#include "import/SelloSelectsImporter.h"

#include "import/SelloSelectsDecision.h"
#include "import/SelloSelectsManifest.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "platform/Log.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/Uuid.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace dorvik {

namespace fs = std::filesystem;
using Kind = SelloSelectsImporter::ImportError::Kind;

namespace {

constexpr const char* kLog = "SelloImport";

std::string lastComponent(const fs::path& p) { return p.filename().string(); }

SelloSelectsImporter::ImportError notSelectsFile(const fs::path& file) {
    return {Kind::notSelectsFile,
            lastComponent(file) +
                " isn't a Quivane Sello selects file (expected a JSON with \"format\": \"quivane-sello-selects\"). "
                "Pick the triage.qvsello.json (or selects.qvsello.json) your Sello app exported."};
}

// The division drops the fraction, so 40'000'000 bytes reads as 38 MB. When the read itself hits
// the cap the true size is unknown and the caller passes the cap plus one: 16'777'217 bytes reads
// as 16 MB.
SelloSelectsImporter::ImportError manifestTooLarge(std::uint64_t size) {
    return {Kind::manifestTooLarge, "This selects file is unusually large (" + std::to_string(size / 1'048'576) +
                                        " MB) and was refused. A triage file should be a few kilobytes — the file "
                                        "looks wrong."};
}

// "." and ".." removed, no link resolved, no trailing "/" (the root stays "/").
std::string standardized(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Both paths must already be standardized, since this compares plain text. The prefix ends in "/"
// so that a sibling doesn't pass: with root "/a/sel", "/a/sel2/x.mp4" is outside. A root of "/"
// keeps its single slash, as "//" would match nothing. The root itself counts as escaping, because
// a clip has to be something inside the folder.
bool escapes(const std::string& root, const std::string& candidate) {
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    return candidate == root || !candidate.starts_with(prefix);
}

// The folder with `relative` appended under it; a leading "/" does not make it absolute.
fs::path appendUnder(const fs::path& folder, const std::string& relative) {
    // Joined as text because the "/" operator of std::filesystem would drop the folder when
    // `relative` starts with "/". "/cards" and "/day1//a.mp4" give "/cards/day1/a.mp4". Any ".."
    // stays in place for escapes() to judge, and an empty `relative` gives the folder itself,
    // which escapes() refuses.
    std::string joined = folder.string() + "/" + relative;
    std::string out;
    out.reserve(joined.size());
    for (char c : joined) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return fs::path(out);
}

std::string resolvedStandardized(const fs::path& p) {
    std::error_code ec;
    // weakly_canonical resolves the links in the part of the path that exists and keeps the rest,
    // so a clip that isn't there can still be compared with the root and then be reported as
    // missing.
    fs::path resolved = fs::weakly_canonical(p, ec);
    return standardized(ec ? p : resolved);
}

}  // namespace

// Returns the error for the caller to throw. The description is set right after "the project it
// makes", so it has to start with a verb, as "exceeds a resource limit" does.
SelloSelectsImporter::ImportError SelloSelectsImporter::exceedsProjectLimits(const std::string& validationDescription) {
    return {Kind::exceedsProjectLimits,
            "This selects file can't be imported: the project it makes " + validationDescription +
                ", so it could not be opened again. Shorten the notes or paths in Sello and export again."};
}

SelloSelectsImporter::Result SelloSelectsImporter::importSelects(const fs::path& fileArg, std::uint64_t maxFileBytes,
                                                                std::size_t maxClips, std::size_t maxNodes) {
    // A bare file name has an empty parent path, which would leave no folder to hold the clips
    // against; an absolute path always has one.
    const fs::path file = fileArg.is_absolute() ? fileArg : fs::absolute(fileArg);

    // 1. Size, when the file system tells it.
    struct stat st {};
    // A failed stat is not an error here: the read below reports an unreadable file and applies
    // the cap again.
    if (::stat(file.c_str(), &st) == 0 && std::uint64_t(st.st_size) > maxFileBytes) {
        DORVIK_LOG_ERROR(kLog).noquote()
            << QStringLiteral("Refusing oversized Sello manifest: %1 bytes > %2.").arg(qint64(st.st_size)).arg(qint64(maxFileBytes));
        throw manifestTooLarge(std::uint64_t(st.st_size));
    }

    // 2. Read: regular files only, never more than the cap plus one byte.
    std::string bytes;
    try {
        bytes = CappedFileReader::read(file, maxFileBytes);
    } catch (const FileError& e) {
        // Reached when stat gave no usable size or the file grew after it.
        if (e.kind() == FileError::Kind::tooLarge) {
            DORVIK_LOG_ERROR(kLog).noquote()
                << QStringLiteral("Refusing oversized Sello manifest: more than %1 bytes.").arg(qint64(maxFileBytes));
            throw manifestTooLarge(maxFileBytes + 1);
        }
        throw ImportError(Kind::readFailed, "Couldn't read " + lastComponent(file) + ": " + e.reason());
    }

    // 3, 4. Screens before any parser sees the bytes.
    if (jsonNestingDepthExceeds(bytes, kMaxNesting)) {
        DORVIK_LOG_ERROR(kLog) << "Refusing deeply nested Sello manifest (structure bomb).";
        throw ImportError(Kind::tooDeeplyNested,
                          "This selects file is nested far more deeply than a valid one ever is and was refused. "
                          "The file is corrupt or malicious.");
    }
    // The byte cap alone doesn't bound the parser's work: 16 MiB of two-byte entries such as "0,"
    // is about 8 million values, four times the default budget.
    if (jsonTokenCountExceeds(bytes, maxNodes)) {
        DORVIK_LOG_ERROR(kLog) << "Refusing over-populated Sello manifest (node budget).";
        throw ImportError(Kind::tooManyNodes,
                          "This selects file packs far more entries than a valid one ever does and was refused. "
                          "The file is corrupt or malicious.");
    }

    // 5, 6, 7, 8. Shape, identity, version, clip count.
    SelloSelectsManifest manifest;
    try {
        manifest = decodeJsonText<SelloSelectsManifest>(bytes, kMaxNesting);
    } catch (const JsonDuplicateKeyError& e) {
        throw ImportError(Kind::notSelectsFile, lastComponent(file) + " isn't a usable Quivane Sello selects file: it " +
                                                    e.repetition() + ". Export it again from your Sello app.");
    } catch (const std::exception&) {
        throw notSelectsFile(file);
    }
    // The manifest holds its own strings by now, so the raw text, up to 16 MiB by default, is
    // released before the clip records are built.
    bytes.clear();
    bytes.shrink_to_fit();
    if (manifest.format != SelloSelectsManifest::kFormat) throw notSelectsFile(file);
    if (manifest.version > kSupportedVersion) {
        throw ImportError(Kind::unsupportedVersion, "This selects file is version " + std::to_string(manifest.version) +
                                                        ", newer than this build of Quivane Dorvik supports (" +
                                                        std::to_string(kSupportedVersion) + "). Update Dorvik.");
    }
    if (manifest.clips.size() > maxClips) {
        DORVIK_LOG_ERROR(kLog).noquote() << QStringLiteral("Refusing Sello manifest with %1 clips > %2.")
                                                .arg(qint64(manifest.clips.size()))
                                                .arg(qint64(maxClips));
        throw ImportError(Kind::tooManyClips, "This selects file lists " + std::to_string(manifest.clips.size()) +
                                                  " clips, more than Quivane Dorvik will import at once (20000). "
                                                  "The file looks wrong.");
    }

    // 9, 10. The clips.
    const fs::path folder = file.parent_path();
    const std::string root = standardized(folder);
    // Resolved the same way as the candidates, so a footage folder that is itself reached through
    // a link doesn't make its own clips look foreign.
    const std::string resolvedRoot = resolvedStandardized(folder);
    const auto now = std::chrono::system_clock::now();
    std::set<std::string> seen;
    Result result;
    for (const SelloSelectsClip& clip : manifest.clips) {
        const std::string& p = clip.relativePath ? *clip.relativePath : clip.fileName;
        const fs::path candidate = appendUnder(folder, p);
        const std::string lexical = standardized(candidate);
        // Two checks, as each catches what the other can miss: the lexical one stops "../x.mp4" by
        // its spelling, the resolved one stops a link inside the folder that leads out of it.
        // Blocked entries are counted before repeats are dropped, so the same bad path listed
        // twice counts twice.
        if (escapes(root, lexical) || escapes(resolvedRoot, resolvedStandardized(candidate))) {
            ++result.blocked;
            DORVIK_LOG_ERROR(kLog).noquote()
                << "Blocked Sello clip path escaping the import folder:" << QString::fromStdString(p);
            continue;
        }
        // Keyed by the standardized path, so "a.mp4" and "./a.mp4" are one clip and the first
        // entry's verdict wins. As this comes before the existence check, a missing file listed
        // twice is reported once.
        if (!seen.insert(lexical).second) continue;

        std::error_code ec;
        const fs::file_status status = fs::status(candidate, ec);
        // status() follows links, so a link whose target is gone counts as missing, and so does a
        // directory.
        if (ec || !fs::exists(status) || fs::is_directory(status)) {
            result.missing.push_back(p);
            continue;
        }
        // The size of what a link points at: it feeds the size estimates and byte progress of copies.
        std::optional<int64_t> size;
        struct stat target {};
        if (::stat(candidate.c_str(), &target) == 0) size = int64_t(target.st_size);

        const SelloSelectsDecision d = parseSelloSelectsDecision(clip.decision);
        // Out-of-range ratings are pulled in, not refused: 7 becomes 5, while -2 becomes 0 and so
        // counts as unrated below.
        const int64_t rating = std::clamp<int64_t>(clip.rating.value_or(0), 0, 5);

        VideoItem v;
        v.id = newUuidString();
        v.sourcePath = candidate.string();
        v.sourceImportMode = SourceImportMode::inPlace;
        v.fileName = candidate.filename().string();
        v.parentFolder = candidate.parent_path().string();
        v.durationSeconds = 0;
        v.fileSizeBytes = size;
        v.rating = int(rating);
        v.rejected = d == SelloSelectsDecision::reject;
        v.favorite = clip.favorite.value_or(false);
        v.selectedForExport = d == SelloSelectsDecision::select;
        // A rating or any recognised decision makes the clip reviewed; a favorite mark or notes
        // alone do not.
        v.reviewed = rating != 0 || d != SelloSelectsDecision::undecided;
        if (v.reviewed) v.reviewedAt = now;
        // A "maybe" sets neither `rejected` nor `selectedForExport`, so this tag is what keeps it
        // apart from an undecided clip in the record.
        if (d == SelloSelectsDecision::maybe) v.tags = {"maybe"};
        v.notes = clip.notes;
        v.createdAt = now;
        v.updatedAt = now;
        result.videos.push_back(std::move(v));

        switch (d) {
        case SelloSelectsDecision::select: ++result.selectCount; break;
        case SelloSelectsDecision::reject: ++result.rejectCount; break;
        case SelloSelectsDecision::maybe: ++result.maybeCount; break;
        case SelloSelectsDecision::undecided: ++result.undecidedCount; break;
        }
    }

    // 11.
    if (result.videos.empty()) {
        std::string text = "None of the clips in the selects file could be imported";
        // Only one cause is named, blocked before missing: 2 blocked and 3 missing clips mention
        // just the 2. An empty clip list names neither.
        if (result.blocked > 0) {
            text += " (" + std::to_string(result.blocked) + " pointed outside the folder and were blocked)";
        } else if (!result.missing.empty()) {
            text += " (" + std::to_string(result.missing.size()) + " listed, none present)";
        }
        text += ". Make sure the file sits in the same folder as the footage.";
        throw ImportError(Kind::noResolvableClips, std::move(text));
    }
    return result;
}

}  // namespace dorvik
