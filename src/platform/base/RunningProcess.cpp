#include "platform/base/RunningProcess.h"

#include "platform/base/CappedFileReader.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <sstream>

namespace dorvik {
namespace {

// What a process reads of /proc and /etc.
constexpr std::uint64_t kSmallCap = 4096;

std::string readSmall(const char* file) {
    try {
        return CappedFileReader::read(file, kSmallCap);
    } catch (const std::exception&) {
        return {};
    }
}

std::string firstLineTrimmed(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    return line;
}

}  // namespace

const RunningProcess& RunningProcess::self() {
    static const RunningProcess process = [] {
        RunningProcess p;
        p.pid = ::getpid();
        p.machine = firstLineTrimmed(readSmall("/etc/machine-id"));
        if (p.machine.empty()) p.machine = hostName();
        p.boot = firstLineTrimmed(readSmall("/proc/sys/kernel/random/boot_id"));
        p.startTicks = startOf(p.pid).value_or(0);
        return p;
    }();
    return process;
}

bool RunningProcess::endedHere() const {
    const RunningProcess& here = self();
    if (machine != here.machine) return false;
    if (boot != here.boot) return true;
    if (const std::optional<std::uint64_t> started = startOf(pid); started && startTicks != 0)
        return *started != startTicks;
    // A /proc that hides the processes of other users (hidepid) tells no start: one that runs under the id may be it.
    return !running(pid);
}

bool RunningProcess::toldHere() const {
    if (machine != self().machine) return false;
    return boot != self().boot || startOf(pid) || !running(pid);
}

bool RunningProcess::running(std::int64_t pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::uint64_t> RunningProcess::startOf(std::int64_t pid) {
    if (pid <= 0) return std::nullopt;
    const std::string stat = readSmall(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The command name in parentheses may hold spaces and parentheses: the fields follow its last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The start time is the 22nd field; the one after the name is the 3rd.
    for (int index = 3; index <= 22; ++index)
        if (!(fields >> field)) return std::nullopt;
    std::uint64_t ticks = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return ticks;
}

std::string RunningProcess::hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string RunningProcess::userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(::geteuid());
}

}  // namespace dorvik
