// The import scan of a generated card tree (10,000 files: nested camera folders, about a third sidecars, some
// files that are neither) beside `find` over the same tree, both with a warm cache.
// Usage: bench_import_scan [cards, default 20; 500 files each].
#include "BenchTiming.h"
#include "PeerRun.h"
#include "import/ImportScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using bench::best;

namespace {

namespace fs = std::filesystem;

int filesMade = 0;

void touch(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    ::close(fd);
    ++filesMade;
}

std::string numbered(const char* prefix, int n, int width, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%0*d%s", prefix, width, n, suffix);
    return name;
}

// One card, 500 files: a clip folder of videos each with its XML sidecar, their thumbnails, a folder of
// stills-camera clips with a few XMP sidecars and proxies, and the card's index files.
void makeCard(const fs::path& card) {
    const fs::path clips = card / "PRIVATE/M4ROOT/CLIP";
    const fs::path thumbs = card / "PRIVATE/M4ROOT/THMBNL";
    const fs::path media = card / "DCIM/100MEDIA";
    for (const auto& folder : {clips, thumbs, media}) fs::create_directories(folder);
    for (int i = 1; i <= 160; ++i) {
        touch(clips / numbered("C", i, 4, ".MP4"));
        touch(clips / numbered("C", i, 4, "M01.XML"));
    }
    for (int i = 1; i <= 80; ++i) touch(thumbs / numbered("C", i, 4, "T01.JPG"));
    for (int i = 1; i <= 70; ++i) touch(media / numbered("DSC", i, 5, ".MOV"));
    for (int i = 1; i <= 10; ++i) touch(media / numbered("DSC", i, 5, ".xmp"));
    for (int i = 1; i <= 18; ++i) touch(media / numbered("DSC", i, 5, ".BIN"));
    touch(card / "PRIVATE/M4ROOT/MEDIAPRO.XML");
    touch(card / "PRIVATE/M4ROOT/CUEUP.XML");
}

}  // namespace

int main(int argc, char** argv) {
    const int cards = argc > 1 ? std::atoi(argv[1]) : 20;
    const fs::path root = fs::temp_directory_path() / ("dorvik-bench-scan-" + std::to_string(::getpid()));
    bench::PeerReport report("find");
    try {
        for (int c = 1; c <= cards; ++c) makeCard(root / numbered("CARD", c, 2, ""));
        std::size_t videos = 0, paired = 0;
        auto scan = [&] {
            const auto found = dorvik::ImportScanner::scan({root}, true);
            videos = found.size();
            paired = 0;
            for (const auto& video : found) paired += video.sidecarPath.has_value();
        };
        scan();  // warms the cache
        const std::string find = "find " + bench::quoted(root) + " -type f > /dev/null";
        bench::shell(find);
        const double ours = best(7, scan);
        const double theirs = best(7, [&] { bench::shell(find); });
        std::printf("%d files: %zu videos, %zu with a sidecar\n", filesMade, videos, paired);
        if (videos != std::size_t(cards) * 230 || paired != std::size_t(cards) * 170) {
            std::printf("UNEXPECTED: the scan found other videos or sidecars than the tree holds\n");
            report.fail();
        }
        report("scan " + std::to_string(filesMade) + " files", ours, theirs, 1.5);
    } catch (const std::exception& e) {
        std::printf("FAILED: %s\n", e.what());
        report.fail();
    }
    fs::remove_all(root);
    return report.status();
}
