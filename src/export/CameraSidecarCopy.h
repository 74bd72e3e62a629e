#pragma once
// Copies a clip's camera sidecar next to its exported file. The sidecar path comes from the project file and the
// destination lies in a folder the user chose, so the copy passes a fixed order of refusals first: it reads only a
// file that CameraSidecarRule accepts as the clip's sidecar, inside the clip's folder, and writes only a new file
// inside the export folder, never through a symbolic link and never over anything already there. Each refusal is
// a SidecarCopyError with its code and sentence.
#include "platform/base/KindedError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/PendingFile.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace dorvik {

namespace CameraSidecarCopy {

// A refusal of the sidecar copy: the error domain "ExportEngine", a code from 1 to 9 and the sentence as what().
// Its kind is the numbered code of the refusal.
class SidecarCopyError : public KindedError<int> {
public:
    static constexpr const char* domain = "ExportEngine";

    SidecarCopyError(int code, const std::string& message) : KindedError(code, message) {}
    int code() const { return kind(); }
};

// Throws the code-3 error unless `child` lies strictly below `parent` (the parent itself is not inside). Plain
// text comparison of the paths as given: callers pass normalised paths.
void requireContained(const std::filesystem::path& child, const std::filesystem::path& parent,
                      const std::string& label);

// Passes every refusal of the copy of the sidecar at `sidecarSource` to `sidecarDestination` (as copySidecar) and
// writes it into a temporary file in the destination's folder, unsynced, for landSidecar to name. The folder is
// `folder` when it is open (a run's own, see OpenFolder), else opened by the destination's path. Throws as
// copySidecar does.
PendingFile prepareSidecar(const std::string& sidecarSource, const std::string& sidecarDestination,
                           const std::string& clipSource, const std::string& outputFolder,
                           const std::optional<std::string>& clipOriginal = std::nullopt,
                           const OpenFolder& folder = {});

// Names a prepared sidecar `destination`, a name in the folder it was written into, unless something has taken
// that name by then: that is kept and the copy refused (code 7). Returns `destination`. Does not sync.
std::filesystem::path landSidecar(PendingFile& file, const std::filesystem::path& destination);

// Copies the sidecar at `sidecarSource` to `sidecarDestination` for the clip at `clipSource` (a copy of
// `clipOriginal`, when given), exported into `outputFolder`. Throws SidecarCopyError for a refusal, or FileError
// writeFailed when the copy itself fails. The copy goes to a temporary file beside the destination and takes the
// name only while it is free: a file already there, or one that appears meanwhile, is kept and the copy refused.
void copySidecar(const std::string& sidecarSource, const std::string& sidecarDestination,
                 const std::string& clipSource, const std::string& outputFolder,
                 const std::optional<std::string>& clipOriginal = std::nullopt);

}  // namespace CameraSidecarCopy

}  // namespace dorvik
