#pragma once
// The lines "key=value" by which a file that instances share names a process (RunningProcess): the holder of a turn
// file, each instance in a project's lock. One way to write them and one to read them back, for every such file.
#include "platform/base/RunningProcess.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class ProcessRecord {
public:
    // "pid=…\nmachine=…\nboot=…\nstarted=…\n": the lines that name `process`; a record adds its own after them.
    static std::string linesOf(const RunningProcess& process);
    // One line "key=value\n", with line breaks in the value written as spaces.
    static std::string line(std::string_view key, std::string_view value);

    // The record in `text`, one "key=value" a line (a last line break is optional); none when a line holds no '=' or
    // a key comes twice, which leaves the record's meaning open.
    static std::optional<ProcessRecord> parse(std::string_view text);

    std::optional<std::string> value(std::string_view key) const;
    // A whole decimal number, none when absent or anything else.
    template <typename Number>
    std::optional<Number> number(std::string_view key) const {
        const std::optional<std::string> text = value(key);
        Number parsed{};
        if (!text || text->empty()) return std::nullopt;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
        return parsed;
    }
    // The process the record names; none when its id, machine, boot or start is missing or not one.
    std::optional<RunningProcess> process() const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace dorvik
