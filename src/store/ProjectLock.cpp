#include "store/ProjectLock.h"

#include "model/ProjectLockFile.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileError.h"
#include "platform/base/ProcessRecord.h"
#include "platform/base/RunningProcess.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

namespace dorvik::project_lock {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "Quivane Dorvik project lock";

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
        out += ProcessRecord::linesOf(RunningProcess{h.pid, h.machine, h.boot, h.startTicks});
        out += ProcessRecord::line("host", h.host) + ProcessRecord::line("user", h.user);
        if (!h.token.empty()) out += ProcessRecord::line("token", h.token);
        if (h.opened) out += ProcessRecord::line("opened", std::to_string(*h.opened));
        if (h.place) out += ProcessRecord::line("place", *h.place);
        if (!h.answeredBy.empty()) out += ProcessRecord::line("answeredBy", formatAnswers(h.answeredBy));
    }
    return out;
}

std::string format(const ProjectLockHolder& holder) { return format(std::vector<ProjectLockHolder>{holder}); }

namespace {

// One record: its key=value lines.
std::optional<ProjectLockHolder> parseRecord(const std::string& lines) {
    const std::optional<ProcessRecord> record = ProcessRecord::parse(lines);
    if (!record) return std::nullopt;
    const std::optional<RunningProcess> process = record->process();
    if (!process) return std::nullopt;
    ProjectLockHolder h;
    h.pid = process->pid;
    h.startTicks = process->startTicks;
    h.machine = process->machine;
    h.boot = process->boot;
    h.host = record->value("host").value_or("");
    h.user = record->value("user").value_or("");
    h.token = record->value("token").value_or("");
    if (record->value("opened")) {
        h.opened = record->number<std::int64_t>("opened");
        if (!h.opened) return std::nullopt;
    }
    h.place = record->value("place");
    // Older versions marked a record answered for everyone ("answered=1"): that answer names nobody, and is asked again.
    if (const auto answered = record->value("answered"); answered && *answered != "1") return std::nullopt;
    if (const auto answers = record->value("answeredBy")) {
        auto parsed = parseAnswers(*answers);
        if (!parsed) return std::nullopt;
        h.answeredBy = std::move(*parsed);
    }
    return h;
}

// The records of a lock's text, each on its own: those that parse, and whether anything else was found beside them.
// None when the text is no lock.
struct Parsed {
    std::vector<ProjectLockHolder> records;
    bool whole = true;
};
std::optional<Parsed> parseEach(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
    // Records are separated by an empty line.
    Parsed parsed;
    std::string record;
    // Stray bytes where a line was expected end the record's readable part: what comes before them still names its
    // instance. A key the record gave already is stray too: the tail of a longer list left behind a shorter one.
    bool spoiled = false;
    std::set<std::string, std::less<>> keys;
    const auto finish = [&] {
        spoiled = false;
        keys.clear();
        if (record.empty()) return;
        std::optional<ProjectLockHolder> h = parseRecord(record);
        record.clear();
        if (h)
            parsed.records.push_back(std::move(*h));
        else
            parsed.whole = false;
    };
    while (std::getline(lines, line)) {
        if (line.empty()) {
            finish();
        } else if (spoiled || line.find('=') == std::string::npos || !keys.insert(line.substr(0, line.find('='))).second) {
            spoiled = true;
            parsed.whole = false;
        } else {
            record += line + "\n";
        }
    }
    finish();
    return parsed;
}

}  // namespace

std::optional<std::vector<ProjectLockHolder>> parseAll(const std::string& text) {
    std::optional<Parsed> parsed = parseEach(text);
    if (!parsed || !parsed->whole) return std::nullopt;
    return std::move(parsed->records);
}

std::vector<ProjectLockHolder> recordsIn(const std::string& text) {
    std::optional<Parsed> parsed = parseEach(text);
    return parsed ? std::move(parsed->records) : std::vector<ProjectLockHolder>{};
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

ProjectLockState judge(const ProjectLockHolder& holder, const ProjectLockHolder& me) {
    const ProjectLockState state = judge(holder);
    if (state == ProjectLockState::otherMachine) {
        const ProjectLockAnswer mine{me.machine, me.user};
        const bool answered =
            std::find(holder.answeredBy.begin(), holder.answeredBy.end(), mine) != holder.answeredBy.end();
        return answered ? ProjectLockState::answered : state;
    }
    // A running process of this machine claims the project wherever its record was written from: through a second
    // mount of the folder the same project lies under another device number, exactly as a copy of the folder does.
    return state;
}

std::vector<ProjectLockRecord> namedBy(const ProjectLockInspection& found) {
    const std::size_t named = std::min(found.unanswered.size(), kNamedAtMost);
    return {found.unanswered.begin(), found.unanswered.begin() + std::ptrdiff_t(named)};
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

bool heldElsewhere(ProjectLockState state) {
    return state == ProjectLockState::otherProcess || state == ProjectLockState::otherMachine;
}

void consider(ProjectLockInspection& found, ProjectLockState state, const ProjectLockHolder& holder) {
    if (state == ProjectLockState::otherMachine || state == ProjectLockState::answered) found.otherMachines = true;
    if (heldElsewhere(state)) found.unanswered.push_back({holder, state});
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
ProjectLockState stateOf(const ProjectLockHolder& record, const ProjectLockHolder& me) {
    const ProjectLockState state = judge(record, me);
    return state == ProjectLockState::ours ? ProjectLockState::otherProcess : state;
}

std::vector<ProjectLockHolder> othersStillOpen(const std::vector<ProjectLockHolder>& records,
                                               const ProjectLockHolder& me, ProjectLockInspection& found) {
    std::vector<ProjectLockHolder> open;
    for (const ProjectLockHolder& record : records) {
        if (sameRecord(record, me)) continue;
        const ProjectLockState state = stateOf(record, me);
        consider(found, state, record);
        if (state != ProjectLockState::stale) open.push_back(record);
    }
    return open;
}

bool among(const ProjectLockHolder& record, const std::vector<ProjectLockHolder>& records) {
    return std::any_of(records.begin(), records.end(),
                       [&](const ProjectLockHolder& other) { return sameInstance(record, other); });
}

// The records held elsewhere that no answered question named (they appeared after it was asked), judged.
ProjectLockInspection notAskedAbout(const std::vector<ProjectLockHolder>& open,
                                    const std::vector<ProjectLockHolder>& askedAbout, const ProjectLockHolder& me) {
    ProjectLockInspection found;
    for (const ProjectLockHolder& record : open)
        if (!among(record, askedAbout)) consider(found, stateOf(record, me), record);
    return found;
}

// The user of `me`'s machine chose to open the project beside the records the questions named: those of another
// machine are not asked about again by them. This machine's are judged afresh at every open.
void markAnswered(std::vector<ProjectLockHolder>& kept, const std::vector<ProjectLockHolder>& askedAbout,
                  const ProjectLockHolder& me) {
    const ProjectLockAnswer mine{me.machine, me.user};
    for (ProjectLockHolder& record : kept)
        if (among(record, askedAbout) && judge(record) == ProjectLockState::otherMachine &&
            std::find(record.answeredBy.begin(), record.answeredBy.end(), mine) == record.answeredBy.end())
            record.answeredBy.push_back(mine);
}

std::vector<ProjectLockHolder> readRecords(const fs::path& projectFile) {
    std::string text;
    try {
        text = CappedFileReader::read(lockFile(projectFile), ProjectLockFile::maxRecordBytes);
    } catch (const std::exception&) {
    }
    return recordsIn(text);
}

}  // namespace

ProjectLockInspection inspect(const fs::path& projectFile) {
    ProjectLockInspection found;
    for (const ProjectLockHolder& holder : readRecords(projectFile))
        consider(found, judge(holder, thisProcess()), holder);
    return found;
}

JoinResult join(const fs::path& projectFile, const ProjectLockHolder& me, bool evenIfHeld,
                const std::vector<ProjectLockHolder>& askedAbout, const TurnFileLimits& turn) {
    JoinResult result;
    try {
        ProjectLockFile lock = ProjectLockFile::take(projectFile, turn);
        // Each record that parses counts, also beside bytes that do not (a drive that lost part of a write): its
        // instance may still have the project open. What names nobody is written anew like a stale record.
        const std::vector<ProjectLockHolder> records = recordsIn(lock.records().value_or(std::string()));
        std::vector<ProjectLockHolder> kept = othersStillOpen(records, me, result.others);
        if (result.others.heldElsewhere() && !evenIfHeld) return result;
        if (evenIfHeld && !askedAbout.empty()) {
            // The answer covers what the questions named; an instance that appeared since is asked about.
            if (ProjectLockInspection unasked = notAskedAbout(kept, askedAbout, me); unasked.heldElsewhere()) {
                // What the lock holds besides still counts (otherMachines); the question is about the newcomers.
                result.others.state = unasked.state;
                result.others.holder = std::move(unasked.holder);
                result.others.unanswered = std::move(unasked.unanswered);
                result.askAgain = true;
                return result;
            }
            markAnswered(kept, askedAbout, me);
        }
        ProjectLockHolder joined = me;
        joined.opened = lock.fileSystemNow();
        joined.place = ProjectLockFile::placeOf(projectFile);
        kept.push_back(std::move(joined));
        lock.setRecords(format(kept));
        result.recorded = true;
    } catch (const std::exception&) {
        // Nobody recorded; what can be read is judged.
        result = JoinResult{};
        othersStillOpen(readRecords(projectFile), me, result.others);
    }
    return result;
}

void leave(const fs::path& projectFile, const ProjectLockHolder& me, const TurnFileLimits& turn) {
    std::error_code ec;
    if (fs::symlink_status(lockFile(projectFile), ec).type() != fs::file_type::regular) return;
    try {
        ProjectLockFile lock = ProjectLockFile::take(projectFile, turn);
        const std::optional<std::string> text = lock.records();
        const std::optional<Parsed> parsed =
            text && text->empty() ? std::optional<Parsed>(Parsed{}) : parseEach(text.value_or(std::string()));
        // Not a lock of ours: another program's file is left as it is.
        if (!parsed) return;
        // This store's record written through another path to the folder (a second mount, through which the store has
        // opened the project since) is that opening's, not the one that ends here: it stays.
        const std::optional<std::string> place = ProjectLockFile::placeOf(projectFile);
        std::vector<ProjectLockHolder> others;
        std::vector<ProjectLockHolder> mineElsewhere;
        for (const ProjectLockHolder& record : parsed->records)
            (sameRecord(record, me) && record.place && place && *record.place != *place ? mineElsewhere : others)
                .push_back(record);
        ProjectLockInspection found;
        std::vector<ProjectLockHolder> kept = othersStillOpen(others, me, found);
        kept.insert(kept.end(), mineElsewhere.begin(), mineElsewhere.end());
        if (!kept.empty()) {
            if (kept.size() != parsed->records.size() || !parsed->whole) lock.setRecords(format(kept));
            return;
        }
        lock.remove();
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
