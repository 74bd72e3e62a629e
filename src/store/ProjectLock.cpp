#include "store/ProjectLock.h"

#include "model/ProjectLockFile.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileError.h"
#include "platform/base/RunningProcess.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace dorvik::project_lock {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "Quivane Dorvik project lock";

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

// The answers of a record on one line: "machine/user" items separated by commas, each part with '%', ',', '/' and
// control characters written as "%XX".
std::string escaped(std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == ',' || c == '/' || byte < 0x20 || byte == 0x7f) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            out += part[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= part.size()) return std::nullopt;
        const auto [end, ec] = std::from_chars(part.data() + i + 1, part.data() + i + 3, value, 16);
        if (ec != std::errc() || end != part.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

std::string formatAnswers(const std::vector<ProjectLockAnswer>& answers) {
    std::string out;
    for (const ProjectLockAnswer& answer : answers) {
        if (!out.empty()) out += ',';
        out += escaped(answer.machine) + "/" + escaped(answer.user);
    }
    return out;
}

std::optional<std::vector<ProjectLockAnswer>> parseAnswers(std::string_view text) {
    std::vector<ProjectLockAnswer> answers;
    while (!text.empty()) {
        const std::string_view item = text.substr(0, text.find(','));
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        const std::size_t slash = item.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const auto machine = unescaped(item.substr(0, slash));
        const auto user = unescaped(item.substr(slash + 1));
        if (!machine || machine->empty() || !user) return std::nullopt;
        answers.push_back({*machine, *user});
    }
    return answers;
}

}  // namespace

fs::path lockFile(const fs::path& projectFile) { return ProjectLockFile::of(projectFile); }

ProjectLockHolder thisProcess() {
    static const ProjectLockHolder self = [] {
        const RunningProcess& process = RunningProcess::self();
        ProjectLockHolder h;
        h.pid = process.pid;
        h.host = RunningProcess::hostName();
        h.user = RunningProcess::userName();
        h.machine = process.machine;
        h.boot = process.boot;
        h.startTicks = process.startTicks;
        return h;
    }();
    return self;
}

std::string format(const std::vector<ProjectLockHolder>& holders) {
    std::string out(kHeader);
    out += "\n";
    for (std::size_t i = 0; i < holders.size(); ++i) {
        const ProjectLockHolder& h = holders[i];
        if (i > 0) out += "\n";
        out += "pid=" + std::to_string(h.pid);
        out += "\nhost=" + oneLine(h.host);
        out += "\nuser=" + oneLine(h.user);
        out += "\nmachine=" + oneLine(h.machine);
        out += "\nboot=" + oneLine(h.boot);
        out += "\nstarted=" + std::to_string(h.startTicks) + "\n";
        if (!h.token.empty()) out += "token=" + oneLine(h.token) + "\n";
        if (h.opened) out += "opened=" + std::to_string(*h.opened) + "\n";
        if (h.place) out += "place=" + oneLine(*h.place) + "\n";
        if (!h.answeredBy.empty()) out += "answeredBy=" + formatAnswers(h.answeredBy) + "\n";
    }
    return out;
}

std::string format(const ProjectLockHolder& holder) { return format(std::vector<ProjectLockHolder>{holder}); }

namespace {

// One record: its key=value lines.
std::optional<ProjectLockHolder> parseRecord(const std::vector<std::string>& lines) {
    std::map<std::string, std::string, std::less<>> values;
    for (const std::string& line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        // A key given twice leaves the record's meaning open.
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
    h.token = value("token").value_or("");
    if (const auto opened = value("opened")) {
        h.opened = number<std::int64_t>(*opened);
        if (!h.opened) return std::nullopt;
    }
    h.place = value("place");
    // Older versions marked a record answered for everyone ("answered=1"): that answer names nobody, and is asked again.
    if (const auto answered = value("answered"); answered && *answered != "1") return std::nullopt;
    if (const auto answers = value("answeredBy")) {
        auto parsed = parseAnswers(*answers);
        if (!parsed) return std::nullopt;
        h.answeredBy = std::move(*parsed);
    }
    return h;
}

}  // namespace

std::optional<std::vector<ProjectLockHolder>> parseAll(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
    // Records are separated by an empty line.
    std::vector<ProjectLockHolder> holders;
    std::vector<std::string> record;
    const auto finish = [&] {
        if (record.empty()) return true;
        std::optional<ProjectLockHolder> h = parseRecord(record);
        record.clear();
        if (!h) return false;
        holders.push_back(std::move(*h));
        return true;
    };
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            record.push_back(line);
        } else if (!finish()) {
            return std::nullopt;
        }
    }
    if (!finish()) return std::nullopt;
    return holders;
}

std::optional<ProjectLockHolder> parse(const std::string& text) {
    std::optional<std::vector<ProjectLockHolder>> holders = parseAll(text);
    if (!holders || holders->empty()) return std::nullopt;
    return holders->front();
}

ProjectLockState judge(const ProjectLockHolder& holder) {
    const ProjectLockHolder& self = thisProcess();
    if (holder.machine != self.machine) return ProjectLockState::otherMachine;
    if (holder.boot != self.boot) return ProjectLockState::stale;
    if (holder.pid == self.pid && holder.startTicks == self.startTicks) return ProjectLockState::ours;
    const RunningProcess process{holder.pid, holder.machine, holder.boot, holder.startTicks};
    return process.endedHere() ? ProjectLockState::stale : ProjectLockState::otherProcess;
}

ProjectLockState judge(const ProjectLockHolder& holder, const ProjectLockHolder& me,
                       const std::optional<std::string>& place) {
    const ProjectLockState state = judge(holder);
    if (state == ProjectLockState::otherMachine) {
        const ProjectLockAnswer mine{me.machine, me.user};
        const bool answered =
            std::find(holder.answeredBy.begin(), holder.answeredBy.end(), mine) != holder.answeredBy.end();
        return answered ? ProjectLockState::answered : state;
    }
    // A record claims only the project file it was written for: this machine's record of another folder came with a
    // copy of that folder (cp -a), and claims nothing here. Another machine may see the same folder under other
    // numbers, so its records are taken as they are.
    if (holder.place && place && *holder.place != *place) return ProjectLockState::stale;
    return state;
}

namespace {

// How much a state says that someone else may have the project open: the strongest record decides.
int weight(ProjectLockState state) {
    switch (state) {
        case ProjectLockState::free: return 0;
        case ProjectLockState::stale: return 1;
        case ProjectLockState::ours: return 2;
        case ProjectLockState::answered: return 3;
        case ProjectLockState::otherProcess: return 4;
        case ProjectLockState::otherMachine: return 5;
    }
    return 0;
}

void consider(ProjectLockInspection& found, ProjectLockState state, const ProjectLockHolder& holder) {
    if (state == ProjectLockState::otherMachine || state == ProjectLockState::answered) found.otherMachines = true;
    if (weight(state) > weight(found.state)) {
        found.state = state;
        found.holder = holder;
    }
}

// The same instance: the record of one store of one process.
bool sameInstance(const ProjectLockHolder& a, const ProjectLockHolder& b) {
    return a.token == b.token && a.pid == b.pid && a.startTicks == b.startTicks && a.machine == b.machine &&
           a.boot == b.boot;
}

bool sameRecord(const ProjectLockHolder& a, const ProjectLockHolder& b) { return !a.token.empty() && sameInstance(a, b); }

// The records other than `me`'s that may still be open, and how they are judged; a store of this process other than
// `me` counts as another instance.
std::vector<ProjectLockHolder> othersStillOpen(const std::vector<ProjectLockHolder>& records,
                                               const ProjectLockHolder& me, const std::optional<std::string>& place,
                                               ProjectLockInspection& found) {
    std::vector<ProjectLockHolder> open;
    for (const ProjectLockHolder& record : records) {
        if (sameRecord(record, me)) continue;
        ProjectLockState state = judge(record, me, place);
        if (state == ProjectLockState::ours) state = ProjectLockState::otherProcess;
        consider(found, state, record);
        if (state != ProjectLockState::stale) open.push_back(record);
    }
    return open;
}

// The user of `me`'s machine chose to open the project beside the record the question named: when it is another
// machine's, they are not asked about it again. Every other record is asked about as before; this machine's are
// judged afresh at every open.
void markAnswered(std::vector<ProjectLockHolder>& kept, const ProjectLockHolder& named, const ProjectLockHolder& me) {
    const ProjectLockAnswer mine{me.machine, me.user};
    for (ProjectLockHolder& record : kept)
        if (sameInstance(record, named) && judge(record) == ProjectLockState::otherMachine &&
            std::find(record.answeredBy.begin(), record.answeredBy.end(), mine) == record.answeredBy.end())
            record.answeredBy.push_back(mine);
}

std::vector<ProjectLockHolder> readRecords(const fs::path& projectFile) {
    std::string text;
    try {
        text = CappedFileReader::read(lockFile(projectFile), ProjectLockFile::maxRecordBytes);
    } catch (const std::exception&) {
    }
    return parseAll(text).value_or(std::vector<ProjectLockHolder>{});
}

}  // namespace

ProjectLockInspection inspect(const fs::path& projectFile) {
    ProjectLockInspection found;
    const std::optional<std::string> place = ProjectLockFile::placeOf(projectFile);
    for (const ProjectLockHolder& holder : readRecords(projectFile))
        consider(found, judge(holder, thisProcess(), place), holder);
    return found;
}

JoinResult join(const fs::path& projectFile, const ProjectLockHolder& me, bool evenIfHeld,
                const std::optional<ProjectLockHolder>& answered) {
    JoinResult result;
    const std::optional<std::string> place = ProjectLockFile::placeOf(projectFile);
    try {
        ProjectLockFile lock = ProjectLockFile::take(projectFile, ProjectLockFile::Turn::records);
        // A lock that does not parse was left by no instance (records are written whole in the turn): it names
        // nobody to ask about, and it is written anew like a stale one.
        const std::vector<ProjectLockHolder> records =
            parseAll(lock.records().value_or(std::string())).value_or(std::vector<ProjectLockHolder>{});
        std::vector<ProjectLockHolder> kept = othersStillOpen(records, me, place, result.others);
        if (result.others.heldElsewhere() && !evenIfHeld) return result;
        if (evenIfHeld && answered) markAnswered(kept, *answered, me);
        ProjectLockHolder joined = me;
        joined.opened = lock.fileSystemNow();
        joined.place = place;
        kept.push_back(std::move(joined));
        lock.setRecords(format(kept));
        result.recorded = true;
    } catch (const std::exception&) {
        // Nobody recorded; what can be read is judged.
        result = JoinResult{};
        othersStillOpen(readRecords(projectFile), me, place, result.others);
    }
    return result;
}

void leave(const fs::path& projectFile, const ProjectLockHolder& me) {
    std::error_code ec;
    if (fs::symlink_status(lockFile(projectFile), ec).type() != fs::file_type::regular) return;
    try {
        ProjectLockFile lock = ProjectLockFile::take(projectFile, ProjectLockFile::Turn::records);
        const std::optional<std::string> text = lock.records();
        const std::optional<std::vector<ProjectLockHolder>> records =
            text && text->empty() ? std::vector<ProjectLockHolder>{} : parseAll(text.value_or(std::string()));
        // Not a lock of ours: another program's file, or one cut short, is left as it is.
        if (!records) return;
        ProjectLockInspection found;
        const std::vector<ProjectLockHolder> kept =
            othersStillOpen(*records, me, ProjectLockFile::placeOf(projectFile), found);
        if (!kept.empty()) {
            if (kept.size() != records->size()) lock.setRecords(format(kept));
            return;
        }
        lock.removeUnlessSaving();
    } catch (const std::exception&) {
    }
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
