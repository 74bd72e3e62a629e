// Full SHA-256 of a large generated file beside `sha256sum` on the same file (warm cache), and the quick
// fingerprint's cost for a 1 MiB file against a large one. Usage: bench_hash [size in MiB, default 2048].
#include "BenchTiming.h"
#include "GeneratedFile.h"
#include "model/ContentHasher.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using bench::best;
using bench::sha256sum;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::uint64_t MiB = 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
    using dorvik::ContentHasher;
    const std::uint64_t sizeMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-hash-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int status = 0;
    try {
        const fs::path large = folder / "large.bin";
        const fs::path small = folder / "small.bin";
        const fs::path justOver = folder / "just-over-2mib.bin";
        bench::generatePseudoRandomFile(large, sizeMiB * MiB);
        bench::generatePseudoRandomFile(small, MiB);
        bench::generatePseudoRandomFile(justOver, 2 * MiB + 1);
        const double bytes = static_cast<double>(sizeMiB * MiB);

        std::string ours, theirs;
        ours = ContentHasher::sha256Hex(large);  // warms the page cache
        const double oursSeconds = best(3, [&] { ours = ContentHasher::sha256Hex(large); });
        const double theirsSeconds = best(3, [&] { theirs = sha256sum(large); });
        if (ours != theirs) {
            std::printf("MISMATCH: ours %s, sha256sum %s\n", ours.c_str(), theirs.c_str());
            status = 1;
        }
        const double ratio = theirsSeconds / oursSeconds;
        std::printf("sha256 of %llu MiB: ours %.0f MB/s, sha256sum %.0f MB/s, throughput ratio %.2fx (target >= 0.95x) %s\n",
                    static_cast<unsigned long long>(sizeMiB), bytes / oursSeconds / 1e6, bytes / theirsSeconds / 1e6,
                    ratio, ratio >= 0.95 ? "ok" : "BELOW TARGET");
        if (ratio < 0.95) status = 1;

        // A 1 MiB file hashes 1 MiB, every file over 2 MiB hashes two: the first ratio sits near 2 by design,
        // the second shows that the cost no longer grows with the size.
        const auto fingerprintSeconds = [](const fs::path& path) {
            constexpr int calls = 200;
            return best(3, [&] { for (int i = 0; i < calls; ++i) ContentHasher::quickFingerprint(path); }) / calls;
        };
        const double smallSeconds = fingerprintSeconds(small);
        const double overSeconds = fingerprintSeconds(justOver);
        const double largeSeconds = fingerprintSeconds(large);
        const double spread = largeSeconds / smallSeconds;
        std::printf("quick fingerprint: 1 MiB %.1f us, 2 MiB + 1 %.1f us, %llu MiB %.1f us; "
                    "%llu MiB / 1 MiB %.2fx (target <= 2x) %s; %llu MiB / (2 MiB + 1) %.2fx\n",
                    smallSeconds * 1e6, overSeconds * 1e6, static_cast<unsigned long long>(sizeMiB), largeSeconds * 1e6,
                    static_cast<unsigned long long>(sizeMiB), spread, spread <= 2.0 ? "ok" : "ABOVE TARGET",
                    static_cast<unsigned long long>(sizeMiB), largeSeconds / overSeconds);
        if (spread > 2.0) status = 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
