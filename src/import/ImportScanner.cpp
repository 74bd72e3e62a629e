#include "import/ImportScanner.h"

#include "import/CameraMetadataIdentityParser.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/StopFlag.h"
#include "platform/base/Text.h"
#include "platform/base/Uuid.h"
#include "platform/WorkerPool.h"
#include "platform/media/MediaType.h"

#include <boost/json.hpp>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>
#include <memory>

namespace dorvik {
namespace {

// Deeper JSON is refused before parsing; no camera writes anything close.
constexpr std::size_t kMaxSidecarJsonDepth = 100;

struct DirectoryEntry {
    std::string name;
    unsigned char type;  // d_type; DT_UNKNOWN when the file system does not say
};

bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The immediate entries of a folder in the file system's order, hidden ones left out; none when the folder
// cannot be opened.
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (isHidden(entry->d_name)) continue;  // also "." and ".."
        entries.push_back({entry->d_name, entry->d_type});
    }
    ::closedir(dir);
    return entries;
}

// Whether the entry is a directory, without following a final link; none when that cannot be told.
std::optional<bool> isDirectory(const std::string& path, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return S_ISDIR(st.st_mode);
}

// The size of what a link points at, so a linked clip shows the clip's size; 0 when it cannot be read. `at` is
// the folder's descriptor (or AT_FDCWD) and `name` the path from there.
uint64_t fileSize(int at, const char* name) {
    struct stat st {};
    if (::fstatat(at, name, &st, 0) != 0) return 0;
    return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Fills in the sizes. One stat per video is most of a scan's cost: a stat by the whole path walks every folder
// on the way again, so each stat is made from its folder's descriptor, and the file system answers several at
// once, so a long list is shared among a few threads in runs of neighbours, which mostly share a folder.
void fillSizes(std::vector<ScannedVideo>& videos) {
    constexpr std::size_t kRun = 128;
    constexpr std::size_t kPerThread = 512;
    const std::size_t runs = (videos.size() + kRun - 1) / kRun;
    const std::size_t threads = std::min<std::size_t>(4, 1 + videos.size() / kPerThread);
    forEach(runs, threads, [&videos](std::size_t run) {
        std::string_view openFolder;
        FileDescriptor folder;
        const std::size_t end = std::min(videos.size(), (run + 1) * kRun);
        for (std::size_t i = run * kRun; i < end; ++i) {
            const std::string& path = videos[i].path.native();
            const auto slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0) {
                videos[i].fileSizeBytes = fileSize(AT_FDCWD, path.c_str());
                continue;
            }
            const std::string_view parent(path.data(), slash);
            if (parent != openFolder) {
                folder = FileDescriptor(::open(std::string(parent).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                openFolder = parent;
            }
            videos[i].fileSizeBytes =
                folder ? fileSize(folder.get(), path.c_str() + slash + 1) : fileSize(AT_FDCWD, path.c_str());
        }
    });
}

// The folder key that sidecar discovery computes for a file inside `folder`.
std::string folderKey(const std::filesystem::path& file) { return file.parent_path().native(); }

// `name` inside `folder`, as `folder / name` spells it, without splitting the path into its parts.
std::string joined(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool isPlainAscii(std::string_view s) {
    // CR LF is one grapheme, so a name holding CR takes the Unicode path.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The rule over bytes: names that are plain ASCII, or not UTF-8 at all.
bool bytewiseStemMatches(std::string_view v, std::string_view s) {
    if (s == v) return true;
    return s.size() == v.size() + 3 && s.starts_with(v) && (s[v.size()] == 'M' || s[v.size()] == 'm') &&
           isAsciiDigit(s[v.size() + 1]) && isAsciiDigit(s[v.size() + 2]);
}

// The entries of a listing that could be sidecars; the rest never pair, so they are not kept.
ImportScanner::FolderSidecars sidecarCandidates(const std::vector<DirectoryEntry>& entries) {
    ImportScanner::FolderSidecars sidecars;
    for (const DirectoryEntry& entry : entries) {
        std::string extension = text::asciiLower(ImportScanner::extension(entry.name));
        if (!ImportScanner::sidecarType(extension)) continue;
        const std::size_t index = sidecars.entries.size();
        const std::string_view stem = ImportScanner::stem(entry.name);
        if (isPlainAscii(stem)) {
            sidecars.plainByVideoStem[std::string(stem)].push_back(index);
            // Also under the video stem that the suffixed form ("M" and two digits) pairs with.
            if (stem.size() >= 3) {
                const std::string_view shorter = stem.substr(0, stem.size() - 3);
                if (bytewiseStemMatches(shorter, stem))
                    sidecars.plainByVideoStem[std::string(shorter)].push_back(index);
            }
        } else {
            sidecars.others.push_back(index);
        }
        sidecars.entries.push_back({entry.name, std::string(stem), std::move(extension)});
    }
    return sidecars;
}

// The extended grapheme clusters of the text after canonical composition.
std::vector<icu::UnicodeString> graphemes(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    if (nfc != nullptr && U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = composed;
    }
    std::vector<icu::UnicodeString> clusters;
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            clusters.emplace_back(text, i, text.moveIndex32(i, 1) - i);
        return clusters;
    }
    breaks->setText(text);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next())
        clusters.emplace_back(text, start, end - start);
    return clusters;
}

// Any character with a Unicode numeric type, judged by the cluster's first code point.
bool isNumeric(const icu::UnicodeString& cluster) {
    return !cluster.isEmpty() && u_getIntPropertyValue(cluster.char32At(0), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool unicodeStemMatches(std::string_view videoStem, std::string_view sidecarStem) {
    const auto v = graphemes(videoStem);
    const auto s = graphemes(sidecarStem);
    if (s.size() != v.size() && s.size() != v.size() + 3) return false;
    if (!std::equal(v.begin(), v.end(), s.begin())) return false;
    if (s.size() == v.size()) return true;
    const icu::UnicodeString& marker = s[v.size()];
    return (marker == icu::UnicodeString(u"M") || marker == icu::UnicodeString(u"m")) && isNumeric(s[v.size() + 1]) &&
           isNumeric(s[v.size() + 2]);
}

std::optional<std::vector<std::string>> sidecarJsonIdentityValues(std::string_view bytes) {
    if (jsonNestingDepthExceeds(bytes, kMaxSidecarJsonDepth)) return std::nullopt;
    try {
        const boost::json::value value = parseJsonText(bytes, kMaxSidecarJsonDepth);
        if (!value.is_object() && !value.is_array()) return std::nullopt;
        return ImportScanner::jsonIdentityValues(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

class Scan {
public:
    Scan(const StopFlag* stop, ImportScanLimits limits) : stop_(stop), limits_(limits) {}

    std::vector<ScannedVideo> run(const std::vector<std::filesystem::path>& sources, bool recursive) {
        std::vector<ScannedVideo> found;
        for (const auto& source : sources) {
            if (stopped() || state_.visitCapReached) break;
            if (found.size() >= std::size_t(limits_.maxVideos)) break;
            scanSource(source, recursive, std::size_t(limits_.maxVideos) - found.size(), found);
        }
        fillSizes(found);
        return found;
    }

private:
    bool stopped() const { return stop_ != nullptr && stop_->stopRequested(); }

    void scanSource(const std::filesystem::path& source, bool recursive, std::size_t budget,
                    std::vector<ScannedVideo>& found) {
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            if (auto record = probeFile(source.native(), source.filename().native(), folderKey(source)))
                found.push_back(std::move(*record));
            return;
        }
        auto top = listDirectory(source);
        if (!top) return;
        const std::size_t limit = found.size() + budget;

        struct Frame {
            std::filesystem::path folder;
            std::string key;  // as folderKey gives it for the folder's entries
            std::vector<DirectoryEntry> entries;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](std::filesystem::path folder, std::vector<DirectoryEntry> entries) {
            // The walk lists each folder anyway: sidecar discovery takes that listing instead of reading it again.
            std::string key = folderKey(folder / "x");
            state_.folderListings.try_emplace(key, sidecarCandidates(entries));
            stack.push_back({std::move(folder), std::move(key), std::move(entries)});
        };
        enter(source, std::move(*top));
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.entries.size()) {
                stack.pop_back();
                continue;
            }
            if (stopped() || found.size() >= limit) return;
            if (++state_.visitedEntries > limits_.maxVisitedEntries) {
                state_.visitCapReached = true;
                return;
            }
            const DirectoryEntry& entry = frame.entries[frame.next++];
            // Most entries are neither folders nor videos: their paths stay plain strings.
            std::string path = joined(frame.folder.native(), entry.name);
            const std::optional<bool> directory = isDirectory(path, entry.type);
            if (directory.value_or(false)) {
                if (!recursive) continue;
                const bool skipped = std::find(ImportScanner::skippedDirectoryNames.begin(),
                                               ImportScanner::skippedDirectoryNames.end(),
                                               entry.name) != ImportScanner::skippedDirectoryNames.end();
                if (skipped) continue;
                // An unreadable subfolder is passed over.
                if (auto entries = listDirectory(path)) enter(std::move(path), std::move(*entries));
                continue;
            }
            if (auto record = probeFile(std::move(path), entry.name, frame.key)) found.push_back(std::move(*record));
        }
    }

    // `name` is the path's last component and `key` the folderKey of the path.
    std::optional<ScannedVideo> probeFile(std::filesystem::path::string_type path, const std::string& name,
                                          const std::string& key) {
        if (!isVideo(path, name)) return std::nullopt;
        ScannedVideo record;
        record.id = ids_.next();
        if (!text::isValidUtf8(path))
            record.notImportable = std::string(text::isValidUtf8(name) ? ImportScanner::folderPathNotUtf8
                                                                       : ImportScanner::fileNameNotUtf8);
        record.path = std::move(path);  // the size follows once the walk is done
        if (record.notImportable) return record;
        const std::filesystem::path& video = record.path;
        if (const ImportScanner::ListedEntry* sidecar = findSidecar(video, name, key)) {
            record.sidecarPath = video.parent_path() / sidecar->name;
            record.sidecarType = ImportScanner::sidecarType(sidecar->lowerExtension);
        }
        return record;
    }

    // The type database answers by the name's ending, and a card holds thousands of names with a handful of
    // endings: each ending (from the first dot, so that two-part extensions stay whole) is asked about once.
    bool isVideo(const std::string& path, const std::string& name) {
        const auto dot = name.find('.');
        if (dot == std::string::npos || dot == 0) return ImportScanner::isVideoFile(path);
        const std::string_view ending = std::string_view(name).substr(dot);
        auto known = videoByEnding_.find(ending);
        if (known == videoByEnding_.end())
            known = videoByEnding_.emplace(std::string(ending), ImportScanner::isVideoFile(path)).first;
        return known->second;
    }

    const ImportScanner::ListedEntry* findSidecar(const std::filesystem::path& video, const std::string& name,
                                                  const std::string& key) {
        auto listing = state_.folderListings.find(key);
        if (listing == state_.folderListings.end()) {
            const std::filesystem::path folder = video.parent_path();
            // An empty parent is the working folder, as the path itself is relative to it.
            const auto entries = listDirectory(folder.empty() ? std::filesystem::path(".") : folder);
            if (!entries) return nullptr;  // not stored: the next video of the folder tries again
            listing = state_.folderListings.emplace(key, sidecarCandidates(*entries)).first;
        }
        const ImportScanner::FolderSidecars& sidecars = listing->second;
        const std::string_view videoStem = ImportScanner::stem(name);
        if (!isPlainAscii(videoStem)) {
            for (std::string_view kind : ImportScanner::sidecarExtensions)
                for (const ImportScanner::ListedEntry& entry : sidecars.entries)
                    if (entry.lowerExtension == kind && ImportScanner::sidecarStemMatches(videoStem, entry.stem))
                        return &entry;
            return nullptr;
        }
        // A plain stem pairs with the plain candidates indexed under it, and possibly with any other; of each
        // kind in turn, the first in listing order wins.
        static const std::vector<std::size_t> none;
        const auto plain = sidecars.plainByVideoStem.find(std::string(videoStem));
        const std::vector<std::size_t>& indexed = plain == sidecars.plainByVideoStem.end() ? none : plain->second;
        for (std::string_view kind : ImportScanner::sidecarExtensions) {
            std::size_t first = sidecars.entries.size();
            for (std::size_t i : indexed)
                if (sidecars.entries[i].lowerExtension == kind) {
                    first = i;
                    break;
                }
            for (std::size_t i : sidecars.others) {
                if (i >= first) break;
                const ImportScanner::ListedEntry& entry = sidecars.entries[i];
                if (entry.lowerExtension == kind && ImportScanner::sidecarStemMatches(videoStem, entry.stem)) {
                    first = i;
                    break;
                }
            }
            if (first < sidecars.entries.size()) return &sidecars.entries[first];
        }
        return nullptr;
    }

    const StopFlag* stop_;
    ImportScanLimits limits_;
    ImportScanner::ScanState state_;
    UuidSource ids_;
    std::map<std::string, bool, std::less<>> videoByEnding_;
};

}  // namespace

bool ImportScanner::isVideoFile(const std::filesystem::path& file) { return media_type::isVideoFile(file); }

std::vector<ScannedVideo> ImportScanner::scan(const std::vector<std::filesystem::path>& sources, bool recursive,
                                              const StopFlag* stop, ImportScanLimits limits) {
    try {
        return Scan(stop, limits).run(sources, recursive);
    } catch (const std::exception&) {
        // Only memory or the random source can fail here; the scan reports nothing.
        return {};
    }
}

std::string_view ImportScanner::stem(std::string_view name) { return name.substr(0, name.rfind('.')); }

std::string_view ImportScanner::extension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool ImportScanner::sidecarStemMatches(std::string_view videoStem, std::string_view sidecarStem) {
    if (isPlainAscii(videoStem) && isPlainAscii(sidecarStem)) return bytewiseStemMatches(videoStem, sidecarStem);
    if (!text::isValidUtf8(videoStem) || !text::isValidUtf8(sidecarStem))
        return bytewiseStemMatches(videoStem, sidecarStem);
    return unicodeStemMatches(videoStem, sidecarStem);
}

bool ImportScanner::isAcceptableSidecarFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= maxSidecarBytes;
}

FileDescriptor ImportScanner::openSidecar(const std::filesystem::path& file) {
    int raw;
    do {
        raw = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) return {};
    FileDescriptor fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > maxSidecarBytes)
        return {};
    return fd;
}

std::optional<std::string> ImportScanner::readSidecar(const FileDescriptor& fd) {
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSidecarBytes)
        return std::nullopt;
    // One byte past the size shows a file that grew while it was read; growth stops at the cap.
    const std::size_t cap = maxSidecarBytes + 1;
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= cap) break;
            bytes.resize(std::min(cap, filled * 2));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled > maxSidecarBytes) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

std::optional<SidecarType> ImportScanner::sidecarType(std::string_view extension) {
    const std::string lower = text::asciiLower(extension);
    if (lower == "xml") return SidecarType::xml;
    if (lower == "xmp") return SidecarType::xmp;
    if (lower == "json") return SidecarType::json;
    return std::nullopt;
}

bool ImportScanner::sidecarIdentityMatches(const std::filesystem::path& sidecar, SidecarType type,
                                           std::string_view videoStem) {
    if (videoStem.empty() || type == SidecarType::other) return false;
    const FileDescriptor fd = openSidecar(sidecar);
    if (!fd) return false;
    const std::optional<std::string> bytes = readSidecar(fd);
    return bytes && sidecarContentMatches(*bytes, type, videoStem);
}

bool ImportScanner::sidecarContentMatches(std::string_view content, SidecarType type, std::string_view videoStem) {
    if (videoStem.empty() || type == SidecarType::other) return false;
    const std::optional<std::vector<std::string>> values = type == SidecarType::json
                                                               ? sidecarJsonIdentityValues(content)
                                                               : CameraMetadataIdentityParser::identityValues(content);
    if (!values) return false;
    const std::string stem = text::lowered(videoStem);
    // Lower-cased, the suffix marker can only be "m", which the stem rule accepts.
    return std::any_of(values->begin(), values->end(),
                       [&](const std::string& value) { return sidecarStemMatches(stem, text::lowered(value)); });
}

std::vector<std::string> ImportScanner::jsonIdentityValues(const boost::json::value& value) {
    std::vector<std::string> values;
    auto collect = [&](const boost::json::object& object) {
        for (const auto& [key, member] : object) {
            if (!member.is_string()) continue;
            const std::string lower = text::lowered(std::string_view(key.data(), key.size()));
            if (std::find(identityKeys.begin(), identityKeys.end(), lower) != identityKeys.end())
                values.emplace_back(member.get_string().c_str(), member.get_string().size());
        }
    };
    if (value.is_object()) collect(value.get_object());
    if (value.is_array())
        for (const auto& element : value.get_array())
            if (element.is_object()) collect(element.get_object());
    return values;
}

}  // namespace dorvik
