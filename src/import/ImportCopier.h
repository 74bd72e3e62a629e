#pragma once
// Byte-for-byte copy of one file in 1 MiB chunks through a hidden temporary file beside the destination,
// synced before it takes the destination's name: the destination is the old file or the whole new one.
#include "platform/base/StopFlag.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace dorvik {

namespace ImportCopier {

inline constexpr std::size_t kChunkSize = 1'048'576;

// Whether the copy may take the place of a file already at the destination.
enum class Existing { replace, refuse };

class CopyError : public std::runtime_error {
public:
    enum class Kind { sourceUnreadable, destinationUnwritable, writeFailed, renameFailed };
    CopyError(Kind kind, std::filesystem::path url, std::string underlying);
    Kind kind() const { return kind_; }
    const std::filesystem::path& url() const { return url_; }
    // The underlying error's description, the part after ": ".
    const std::string& underlying() const { return underlying_; }

private:
    Kind kind_;
    std::filesystem::path url_;
    std::string underlying_;
};

using Progress = std::function<void(uint64_t bytesCopied)>;
// With Existing::refuse: another destination in the same folder to try when the name was taken at the last
// moment (someone else wrote it meanwhile); an empty path gives up.
using NextName = std::function<std::filesystem::path(const std::filesystem::path& taken)>;

// Copies on the calling thread. `progress` gets the running total after each chunk. A raised `stop` is
// honoured before the first chunk and after each one and throws TaskCancelled. With Existing::refuse an
// existing destination is never replaced: the copy takes the names `next` offers, and fails with renameFailed
// when none is free. Returns where the copy landed.
// Throws CopyError or TaskCancelled; every failure removes the temporary file.
std::filesystem::path copyBlocking(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const Progress& progress, const StopFlagPtr& stop = {},
                                   Existing existing = Existing::replace, const NextName& next = {});

// The same on the background pool; `progress` and `next` are called on the pool's thread.
QCoro::Task<std::filesystem::path> copy(std::filesystem::path source, std::filesystem::path destination,
                                        Progress progress, StopFlagPtr stop = {},
                                        Existing existing = Existing::replace, NextName next = {});

// The temporary name: ".tmp." + process id + "." + UUID + "." + the destination's extension (without its dot).
std::string temporaryName(const std::filesystem::path& destination);

}  // namespace ImportCopier

}  // namespace dorvik
