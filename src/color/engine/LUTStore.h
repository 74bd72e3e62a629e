#pragma once
// The LUT library: the `.cube` files the user imported, each kept as a copy named by its id in the library's
// folder (the application's is "LUTs" in the application-support folder), listed in that folder's
// "manifest.json". Grades refer to a LUT by id only. The library keeps nothing in memory but its folder: every
// operation reads the manifest afresh.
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
        // `manifest` is named in the sentence, the home folder written as "~".
        static ImportError manifestCorrupt(const std::string& detail, const std::filesystem::path& manifest);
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

    // The library kept in `folder`, which is created when first needed.
    explicit LUTStore(std::filesystem::path folder);

    // The library folder, created with its parents when missing. Throws std::filesystem::filesystem_error.
    std::filesystem::path storageDirectory() const;

    // The entries in file order; empty when the folder or the manifest does not exist.
    // Throws ImportError manifestCorrupt when the manifest cannot be read or decoded.
    std::vector<LUTReference> loadManifest() const;

    // Replaces the whole manifest atomically. Throws ImportError manifestWriteFailed.
    void saveManifest(const std::vector<LUTReference>& entries) const;

    // The manifest's file stamp (platform/base/FileStamp.h), empty when there is no manifest: it changes
    // whenever the library does, so a caller may keep what an id resolved to while it stays the same.
    std::string manifestStamp() const;

    // The library file of an id, or nothing for an unknown id, an unreadable manifest, a stored path outside the
    // folder or a missing file. Never throws; callable from any thread.
    std::optional<std::filesystem::path> resolvePath(const std::string& id) const;

    // Imports a `.cube` file: returns the new entry, or the existing one when the same bytes were imported before.
    // Reading, hashing, parsing and copying run on a worker thread; the manifest is updated on the calling
    // (main) thread. Throws ImportError. The library must outlive the task.
    QCoro::Task<LUTReference> importLUT(std::filesystem::path source) const;

    // The name shown for a file: without its extension, trimmed; "LUT" when nothing is left.
    static std::string displayName(const std::string& fileName);

private:
    struct PreparedImport;
    PreparedImport prepareImport(const std::filesystem::path& source, const std::string& destinationName) const;
    std::optional<std::filesystem::path> filePath(const LUTReference& entry) const;

    std::filesystem::path folder_;
};

}  // namespace dorvik
