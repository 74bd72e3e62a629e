// The approved-roots file. Its store reads it only from a path, so each input is written to a file and a
// store made over it; a lookup then compares the project paths it holds.
#include "FuzzFiles.h"
#include "QuietLog.h"
#include "store/ApprovedMediaRootsStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvik::fuzz::silenceLog();
    const auto file = dorvik::fuzz::runFolder() / "approved-media-roots.json";
    dorvik::fuzz::writeInput(file, data, size);
    const dorvik::ApprovedMediaRootsStore store(file);
    (void)store.roots("/Volumes/Card/Project.qvdorvik");
    return 0;
}
