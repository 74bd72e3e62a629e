#include "store/ProjectLock.h"

#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <map>
#include <sstream>
#include <system_error>

namespace dorvik::project_lock {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "Quivane Dorvik project lock";
// A lock is a few short lines; anything larger is not one.
constexpr std::uint64_t kLockCap = 4096;

std::string readSmall(const fs::path& file) {
    try {
        return CappedFileReader::read(file, kLockCap);
    } catch (const std::exception&) {
        return {};
    }
}

std::string firstLineTrimmed(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    return line;
}

// A value kept on one line of the lock.
std::string oneLine(std::string value) {
    for (char& c : value)
        if (c == '\n' || c == '\r') c = ' ';
    return value;
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(::geteuid());
}

std::string machineId() {
    std::string id = firstLineTrimmed(readSmall("/etc/machine-id"));
    return id.empty() ? hostName() : id;
}

std::string bootId() { return firstLineTrimmed(readSmall("/proc/sys/kernel/random/boot_id")); }

}  // namespace

std::optional<std::uint64_t> processStartTicks(std::int64_t pid) {
    const std::string stat = readSmall("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold spaces and parentheses: the fields follow its last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The start time is the 22nd field; the one after the name is the 3rd.
    for (int index = 3; index <= 22; ++index)
        if (!(fields >> field)) return std::nullopt;
    return number<std::uint64_t>(field);
}

fs::path lockFile(const fs::path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".lock");
}

ProjectLockHolder thisProcess() {
    static const ProjectLockHolder self = [] {
        ProjectLockHolder h;
        h.pid = ::getpid();
        h.host = hostName();
        h.user = userName();
        h.machine = machineId();
        h.boot = bootId();
        h.startTicks = processStartTicks(h.pid).value_or(0);
        return h;
    }();
    return self;
}

std::string format(const ProjectLockHolder& h) {
    std::string out(kHeader);
    out += "\npid=" + std::to_string(h.pid);
    out += "\nhost=" + oneLine(h.host);
    out += "\nuser=" + oneLine(h.user);
    out += "\nmachine=" + oneLine(h.machine);
    out += "\nboot=" + oneLine(h.boot);
    out += "\nstarted=" + std::to_string(h.startTicks) + "\n";
    return out;
}

std::optional<ProjectLockHolder> parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
    std::map<std::string, std::string, std::less<>> values;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        // A key given twice leaves the lock's meaning open.
        if (!values.emplace(line.substr(0, eq), line.substr(eq + 1)).second) return std::nullopt;
    }
    const auto value = [&](std::string_view key) -> std::optional<std::string> {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
    const auto pid = number<std::int64_t>(value("pid").value_or(""));
    const auto started = number<std::uint64_t>(value("started").value_or(""));
    const auto machine = value("machine");
    const auto boot = value("boot");
    if (!pid || *pid <= 0 || !started || !machine || machine->empty() || !boot) return std::nullopt;
    ProjectLockHolder h;
    h.pid = *pid;
    h.startTicks = *started;
    h.machine = *machine;
    h.boot = *boot;
    h.host = value("host").value_or("");
    h.user = value("user").value_or("");
    return h;
}

bool processRunning(std::int64_t pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

ProjectLockState judge(const ProjectLockHolder& holder) {
    const ProjectLockHolder& self = thisProcess();
    if (holder.machine != self.machine) return ProjectLockState::otherMachine;
    if (holder.boot != self.boot) return ProjectLockState::stale;
    if (holder.pid == self.pid && holder.startTicks == self.startTicks) return ProjectLockState::ours;
    const auto started = processStartTicks(holder.pid);
    return started && *started == holder.startTicks ? ProjectLockState::otherProcess : ProjectLockState::stale;
}

ProjectLockInspection inspect(const fs::path& projectFile) {
    // Locks are written whole (atomically), so a lock that does not parse was left by no instance: it names
    // nobody to ask about, and it is taken over like a stale one.
    std::optional<ProjectLockHolder> holder = parse(readSmall(lockFile(projectFile)));
    if (!holder) return {};
    const ProjectLockState state = judge(*holder);
    return {state, std::move(holder)};
}

void take(const fs::path& projectFile) {
    AtomicFileWriter writer(lockFile(projectFile));
    writer.write(format(thisProcess()));
    writer.commit();
}

void release(const fs::path& projectFile) {
    const fs::path file = lockFile(projectFile);
    if (parse(readSmall(file)) != thisProcess()) return;
    std::error_code ec;
    fs::remove(file, ec);
}

namespace {
OpenQuestion& installedQuestion() {
    static OpenQuestion question;
    return question;
}
}  // namespace

void setOpenQuestion(OpenQuestion question) { installedQuestion() = std::move(question); }

bool mayOpen(const fs::path& projectFile, const ProjectLockInspection& found) {
    if (!found.heldElsewhere()) return true;
    // A copy: the question may install another while it is shown.
    const OpenQuestion question = installedQuestion();
    return !question || question(projectFile, found);
}

}  // namespace dorvik::project_lock
