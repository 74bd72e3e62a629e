#pragma once
// What a hand-off run uses besides the file system and the media layer, passed in so that the application
// wires the real services and tests put fakes in their place.
#include "export/AVExportSession.h"
#include "export/ExportNaming.h"
#include "handoff/HandoffClip.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/StopFlag.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

struct HandoffRunState;

struct HandoffServices {
    // The grade filter baked into accurate transcodes (empty: ungraded).
    AVExportSession::GradeFilterMaker makeGrade;
    // The library file of a LUT id, or nothing (LUTStore::resolvePath).
    std::function<std::optional<std::filesystem::path>(const std::string& lutId)> resolveLut;
    // Makes the 15 filmstrip frames of a media file under a cache root (FilmstripService::generateFrames).
    std::function<QCoro::Task<std::vector<std::filesystem::path>>(std::filesystem::path source, std::string clipId,
                                                                  std::filesystem::path cacheRoot, StopFlagPtr stop)>
        generateFilmstrip;
    // Writes a subclip's plain thumbnail under a cache root from the frame of a media file at a time, keeping a file
    // already there (SubclipThumbnails::generateSubclipThumbnail). Empty: a baked clip's package has none.
    std::function<QCoro::Task<>(Subclip subclip, std::filesystem::path source, std::filesystem::path cacheRoot,
                                double seconds)>
        writeSubclipThumbnail;
    // The two row operations, HandoffRows' unless a test replaces them. Each appends exactly one entry to the
    // state's succeeded or failed list and never throws.
    std::function<QCoro::Task<>(HandoffRunState& state, const HandoffClip& clip)> copyWholeClipRow;
    std::function<QCoro::Task<>(HandoffRunState& state, const HandoffClip& clip, const Subclip& subclip)>
        extractSubclipRow;
    // The flush of a file system that lands a batch of copies (flushFileSystem when empty).
    FileSystemFlush flush;
    // Writes the package's project file whole, atomically (through the package folder when empty). Called on the
    // background pool, never on the thread the run belongs to.
    std::function<void(const std::filesystem::path& file, std::string_view bytes)> writeProjectFile;
    // The time of the project files' dates.
    ExportNaming::Clock now = &std::chrono::system_clock::now;
    // The largest file the destination's drive holds (drive_limits::fileSizeLimitOf when empty).
    std::function<std::optional<FileSizeLimit>(int folder)> fileSizeLimit;
    // Called with the destination the moment the run has opened it, before anything is made there: the one place a
    // test swaps what the destination's path names.
    std::function<void(const std::filesystem::path& destination)> destinationOpened;
    // Called with the package folder the moment it is made, before the run writes anything into it: the one place a
    // test plants what someone else could put there meanwhile.
    std::function<void(const std::filesystem::path& packageFolder)> packageFolderMade;
};

}  // namespace dorvik
