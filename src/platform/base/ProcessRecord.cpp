/*
 * Writes a process's identity as key=value lines and reads such text back strictly: parse rejects
 * unclear text as a whole, and process() gives a result only when all four values are usable.
 */
#include "platform/base/ProcessRecord.h"

namespace dorvik {

std::string ProcessRecord::linesOf(const RunningProcess& process) {
    return line("pid", std::to_string(process.pid)) + line("machine", process.machine) + line("boot", process.boot) +
           line("started", std::to_string(process.startTicks));
}

std::string ProcessRecord::line(std::string_view key, std::string_view value) {
    std::string out(key);
    out += '=';
    // A line break in a value would start a new line and could pass for another key, so "a\nb" is
    // written as "a b".
    for (const char c : value) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
    return out;
}

std::optional<ProcessRecord> ProcessRecord::parse(std::string_view text) {
    ProcessRecord record;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only the first '=' splits the line, so "boot=a=b" gives boot the value "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        if (!record.values_.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))).second)
            return std::nullopt;
    }
    return record;
}

std::optional<std::string> ProcessRecord::value(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<RunningProcess> ProcessRecord::process() const {
    const auto pid = number<std::int64_t>("pid");
    const auto started = number<std::uint64_t>("started");
    const auto machine = value("machine");
    const auto boot = value("boot");
    // An empty boot is accepted as long as its line is there, while an empty machine is not.
    if (!pid || *pid <= 0 || !started || !machine || machine->empty() || !boot) return std::nullopt;
    return RunningProcess{*pid, *machine, *boot, *started};
}

}  // namespace dorvik
