#pragma once
// What the benchmarks that measure against a command-line peer tool share: running the peer, quoting paths for
// its command line, and reporting each time beside the peer's with the ratio and its target.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

inline void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Prints one comparison; a ratio above its target (0 = none) makes the run's exit status 1.
class PeerReport {
public:
    explicit PeerReport(const char* peer) : peer_(peer) {}

    void operator()(const std::string& what, double ours, double theirs, double target) {
        const double ratio = ours / theirs;
        const bool ok = target <= 0 || ratio <= target;
        std::printf("%-34s ours %7.3f s  %s %7.3f s  ratio %5.2fx", what.c_str(), ours, peer_, theirs, ratio);
        if (target > 0) std::printf("  (target <= %.2fx) %s", target, ok ? "ok" : "ABOVE TARGET");
        std::printf("\n");
        std::fflush(stdout);
        if (!ok) failed_ = true;
    }
    void fail() { failed_ = true; }
    int status() const { return failed_ ? 1 : 0; }

private:
    const char* peer_;
    bool failed_ = false;
};

}  // namespace bench
