#pragma once
// Wall-clock timing shared by the benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Best of `runs` wall-clock times in seconds.
inline double best(int runs, const std::function<void()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// Best of `runs` wall-clock times of each of two sides, taken in turns so that both meet the same load on a
// shared machine.
inline std::pair<double, double> bestInTurns(int runs, const std::function<void()>& first,
                                             const std::function<void()>& second) {
    std::pair<double, double> fastest{1e300, 1e300};
    for (int i = 0; i < runs; ++i) {
        fastest.first = std::min(fastest.first, best(1, first));
        fastest.second = std::min(fastest.second, best(1, second));
    }
    return fastest;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The first three fields of /proc/loadavg: the figures beside it are only as quiet as this.
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

// The targets a benchmark prints, each checked where it is recorded: one line per target with its verdict,
// and a run whose exit status is non-zero when any was missed, named again at the end.
class Targets {
public:
    bool atMost(const std::string& what, double value, double limit, const std::string& unit = "") {
        return record(what, value, "<=", limit, unit, value <= limit);
    }
    bool below(const std::string& what, double value, double limit, const std::string& unit = "") {
        return record(what, value, "<", limit, unit, value < limit);
    }
    bool atLeast(const std::string& what, double value, double limit, const std::string& unit = "") {
        return record(what, value, ">=", limit, unit, value >= limit);
    }
    // A condition that is not a figure (both sides did the same work, every clip got its result); `detail`
    // says what was seen.
    bool require(const std::string& what, bool ok, const std::string& detail = "") {
        std::printf("%-8s %s%s%s\n", ok ? "ok" : "MISSED", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        std::fflush(stdout);
        if (!ok) missed_.push_back(what);
        return ok;
    }
    // The run could not measure (an error): it meets nothing.
    void fail(const std::string& why) { require("the run", false, why); }

    // Prints the verdict of the run with the machine's load; 0 when every target was met.
    int status() const {
        if (missed_.empty()) {
            std::printf("all targets met (load %s)\n", loadAverage().c_str());
            return 0;
        }
        std::string names;
        for (const std::string& name : missed_) names += (names.empty() ? "" : "; ") + name;
        std::printf("MISSED %zu target(s) (load %s): %s\n", missed_.size(), loadAverage().c_str(), names.c_str());
        return 1;
    }

private:
    bool record(const std::string& what, double value, const char* relation, double limit, const std::string& unit,
                bool ok) {
        char line[160];
        std::snprintf(line, sizeof line, "%.4g%s (target %s %g%s)", value, unit.c_str(), relation, limit, unit.c_str());
        return require(what, ok, line);
    }

    std::vector<std::string> missed_;
};

}  // namespace bench
