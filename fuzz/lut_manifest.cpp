// The LUT library's manifest.json. The library reads it from its folder only, so each input is written
// there; the first listed ids are then resolved as a grade would resolve them (each resolution reads the manifest again).
#include "FuzzFiles.h"
#include "QuietLog.h"
#include "color/engine/LUTStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvik::fuzz::silenceLog();
    static const dorvik::LUTStore store(dorvik::fuzz::runFolder() / "LUTs");
    static const bool prepared = [] {
        const auto folder = store.storageDirectory();
        dorvik::fuzz::writeInput(folder / "look.cube", reinterpret_cast<const std::uint8_t*>("LUT_3D_SIZE 17\n"), 15);
        return true;
    }();
    (void)prepared;
    dorvik::fuzz::writeInput(dorvik::fuzz::runFolder() / "LUTs/manifest.json", data, size);
    try {
        const auto entries = store.loadManifest();
        for (std::size_t i = 0; i < entries.size() && i < 4; ++i) (void)store.resolvePath(entries[i].id);
    } catch (const dorvik::LUTStore::ImportError&) {
    }
    return 0;
}
