#pragma once
// The machine's load beside a benchmark's figures: they are only as quiet as this.
#include <fstream>
#include <string>

namespace bench {

// The first three fields of /proc/loadavg, newline included.
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown\n";
    return one + " " + five + " " + fifteen + "\n";
}

}  // namespace bench
