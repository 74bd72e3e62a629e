/*
 * Writes a dated copy of a project beside its file and then deletes the older copies of the same
 * project. Both write calls end in one job on the executor, which names the backup, writes it and
 * prunes only after the write succeeded. backupFileName and isBackupOf are two halves of one
 * naming rule: a name the first builds must be recognised by the second, or pruning would pass it
 * over.
 */
#include "store/BackupService.h"

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FittedName.h"
#include "platform/base/TemporaryName.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

namespace dorvik {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".qvdorvik.bak";
// Recognised when pruning but not used for new names.
constexpr std::string_view kOlderSuffix = ".quivane.bak";

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// "2025-03-14T09-26-53.589Z": the backup form of a UTC time; fractional digits optional.
bool isBackupTimestamp(std::string_view s) {
    // A "d" stands for one digit and other characters for themselves; only the shape is checked,
    // not the calendar. The shape has 19 characters, so the 24 of "2025-03-14T09-26-53.589Z" leave
    // ".589" as the rest, and a form without a fraction leaves nothing.
    constexpr std::string_view shape = "dddd-dd-ddTdd-dd-dd";
    if (s.size() < shape.size() + 1 || s.back() != 'Z') return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(s[i])) != 0;
        if (shape[i] == 'd' ? !digit : s[i] != shape[i]) return false;
    }
    std::string_view rest = s.substr(shape.size(), s.size() - shape.size() - 1);
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '.') return false;
    return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// The base class is initialised first, so it reads both parameters before they are moved into the
// members.
BackupService::BackupError::BackupError(fs::path location, std::string underlying)
    : KindedError(Kind::writeFailed, "Backup write failed at " + location.string() + ": " + underlying),
      location_(std::move(location)),
      underlying_(std::move(underlying)) {}

BackupService::BackupService(std::function<Date()> now) : now_(std::move(now)) {}

std::string BackupService::backupFileName(std::string_view stem, Date time) {
    std::string stamp = encodeISO8601Date(time);
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return fitted_name::withSuffix(stem, "." + stamp + std::string(kSuffix));
}

bool BackupService::isBackupOf(std::string_view fileName, std::string_view stem) {
    const std::optional<std::string_view> end = fitted_name::suffixOf(fileName, stem);
    if (!end || !end->starts_with('.')) return false;
    // For "Shoot.day2.2025-03-14T09-26-53Z.qvdorvik.bak" and the stem "Shoot" the rest starts with
    // "day2", whose "d" is not a digit, so the name is refused.
    const std::string_view rest = end->substr(1);
    for (std::string_view suffix : {kSuffix, kOlderSuffix})
        if (endsWith(rest, suffix)) return isBackupTimestamp(rest.substr(0, rest.size() - suffix.size()));
    return false;
}

QCoro::Task<fs::path> BackupService::writeBackup(Project project) {
    // Passes no opened folder, so the backup is written by its path.
    return writeBackupInFolder(std::move(project), OpenFolder());
}

QCoro::Task<fs::path> BackupService::writeBackupInFolder(Project project, OpenFolder held) {
    // The job owns the project and the folder, so it does not depend on the caller's objects while
    // it waits its turn. The clock is read inside it, so a queued backup is named after the time
    // it runs, not the time it was requested.
    return executor_.run([this, project = std::move(project), held = std::move(held)] {
        const fs::path projectFile(project.filePath);
        const fs::path folder = projectFile.parent_path();
        const std::string stem = projectFile.stem().string();
        const std::string name = backupFileName(stem, now_());
        const fs::path location = folder / name;
        // Checked before writing, so a refusal leaves no new file behind.
        if (const std::optional<std::string> unreachable = ProjectFile::unreachableFolder(held))
            throw BackupError(location, *unreachable);
        try {
            if (held) {
                AtomicFileWriter writer(held, name, temporary_name::forNewFile());
                writer.write(encodeProjectJson(project));
                writer.commit();
            } else {
                AtomicFileWriter::writeFile(location, encodeProjectJson(project));
            }
        } catch (const FileError& e) {
            throw BackupError(location, e.reason());
        } catch (const std::exception& e) {
            throw BackupError(location, e.what());
        }
        // Listed and pruned through the folder written into, whatever its path names by now.
        pruneBackups(stem, held ? held.throughDescriptor() : folder);
        return location;
    });
}

void BackupService::pruneBackups(std::string_view stem, const fs::path& folder) {
    struct Dated {
        fs::path path;
        fs::file_time_type modified;
    };
    std::vector<Dated> backups;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;  // cannot list: delete nothing
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !isBackupOf(name, stem)) continue;
        // is_regular_file follows links, so the second test is what leaves out a link to a regular
        // file.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;  // only files we could have written
        const fs::file_time_type modified = entry.last_write_time(ec);
        if (ec) continue;  // undated: neither counted nor deleted
        backups.push_back({entry.path(), modified});
    }
    // Newest first; equal times keep the order of the listing. With five backups the loop below
    // removes those at indexes 3 and 4.
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Dated& a, const Dated& b) { return a.modified > b.modified; });
    // A file that cannot be removed is passed over and the next is still tried.
    for (std::size_t i = kKeptBackups; i < backups.size(); ++i) fs::remove(backups[i].path, ec);
}

}  // namespace dorvik
