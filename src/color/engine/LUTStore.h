#pragma once
// The LUT library: the `.cube` files the user imported, each kept as a copy named by its id in the folder
// "LUTs" of the application-support folder, listed in that folder's "manifest.json". Grades refer to a LUT by
// id only. The library keeps nothing in memory: every operation reads the manifest afresh.
#include "model/LUTReference.h"
#include "platform/base/KindedError.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvik {

class LUTStore {
public:
    enum class ImportErrorKind { parseFailed, manifestCorrupt, manifestWriteFailed, wrongExtension, copyFailed, readFailed };

    class ImportError : public KindedError<ImportErrorKind> {
    public:
        static ImportError parseFailed(const std::string& detail);
        static ImportError manifestCorrupt(const std::string& detail);
        static ImportError manifestWriteFailed(const std::string& detail);
        static ImportError wrongExtension();
        static ImportError copyFailed();
        static ImportError readFailed();

        // The payload of parseFailed, manifestCorrupt and manifestWriteFailed; empty otherwise.
        const std::string& detail() const { return detail_; }
        // The user-facing sentence (also what()).
        std::string description() const { return what(); }

    private:
        ImportError(Kind kind, std::string detail, const std::string& description);
        std::string detail_;
    };

    // Largest LUT file (and manifest) the library reads: 64 MiB.
    static constexpr std::uint64_t fileSizeLimit = 67108864;

    // The library folder, created with its parents when missing. Throws std::filesystem::filesystem_error.
    static std::filesystem::path storageDirectory();

    // The entries in file order; empty when the folder or the manifest does not exist.
    // Throws ImportError manifestCorrupt when the manifest cannot be read or decoded.
    static std::vector<LUTReference> loadManifest();

    // Replaces the whole manifest atomically. Throws ImportError manifestWriteFailed.
    static void saveManifest(const std::vector<LUTReference>& entries);

    // The manifest's file stamp (platform/base/FileStamp.h), empty when there is no manifest: it changes
    // whenever the library does, so a caller may keep what an id resolved to while it stays the same.
    static std::string manifestStamp();

    // The library file of an id, or nothing for an unknown id, an unreadable manifest, a stored path outside the
    // folder or a missing file. Never throws; callable from any thread.
    static std::optional<std::filesystem::path> resolveURL(const std::string& id);

    // Imports a `.cube` file: returns the new entry, or the existing one when the same bytes were imported before.
    // Reading, hashing, parsing and copying run on a worker thread; the manifest is updated on the calling
    // (main) thread. Throws ImportError.
    static QCoro::Task<LUTReference> importLUT(std::filesystem::path source);

    // The name shown for a file: without its extension, trimmed; "LUT" when nothing is left.
    static std::string displayName(const std::string& fileName);

private:
    struct PreparedImport;
    static PreparedImport prepareImport(const std::filesystem::path& source, const std::string& destinationName);
    static std::optional<std::filesystem::path> fileURL(const LUTReference& entry);
};

}  // namespace dorvik
