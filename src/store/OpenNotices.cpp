/*
 * Turns what was found while opening a project into one line of text, and works out two of those
 * findings. The fields are filled by the caller; text() makes a sentence of each one that applies
 * and puts those of linksText() last, while linksText() can also be asked alone. countUnsafeLutIds
 * looks only at the project in memory, whereas clipsThroughMediaLink resolves paths on disk.
 */
#include "store/OpenNotices.h"

#include "model/FileNameSafety.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "platform/base/StandardPath.h"
#include "store/MediaSourceGuard.h"

#include <QStringList>

#include <system_error>
#include <unordered_map>

namespace dorvik {

namespace {

QString inQuotes(const std::filesystem::path& path) {
    return QStringLiteral("\u201C") + QString::fromStdString(path.generic_string()) + QStringLiteral("\u201D");
}

// "1 LUT id" / "2 LUT ids"
QString counted(std::size_t count, const QString& one, const QString& many) {
    return QString::number(static_cast<qulonglong>(count)) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// Spells out the first link and counts the others, so three links read as the first one "(and 2
// more links)".
std::optional<QString> mediaLinksText(const std::vector<folder_below::Link>& mediaLinks) {
    if (mediaLinks.empty()) return std::nullopt;
    const folder_below::Link& first = mediaLinks.front();
    QString text = QStringLiteral("%1 in the project's media folder is a link to %2")
                       .arg(inQuotes(first.at), inQuotes(first.leadsTo));
    if (mediaLinks.size() == 1)
        return text + QStringLiteral(", so its clips are not authorized. Import that folder via File > Import to use "
                                     "them.");
    const std::size_t more = mediaLinks.size() - 1;
    // arg() applies to this literal before the two strings are joined, so a "%1" within a folder's
    // name in `text` is not taken for a placeholder.
    return text + QStringLiteral(" (and %1 more %2), so their clips are not authorized. Import those folders via File "
                                 "> Import to use them.")
                      .arg(QString::number(static_cast<qulonglong>(more)),
                           more == 1 ? QStringLiteral("link") : QStringLiteral("links"));
}

// The media folder's link, naming the one clip reached through it or counting several.
std::optional<QString> mediaFolderText(const std::optional<std::filesystem::path>& leadsTo,
                                       const std::vector<std::string>& clips) {
    // Both are needed: a link that no unauthorized clip is reached through goes unmentioned.
    if (!leadsTo || clips.empty()) return std::nullopt;
    const QString link = QStringLiteral("The project's media folder is a link to %1").arg(inQuotes(*leadsTo));
    if (clips.size() == 1)
        return link + QStringLiteral(", so %1, reached through it, is not authorized. Import that folder via File > "
                                     "Import to use it.")
                          .arg(inQuotes(clips.front()));
    return link + QStringLiteral(", so the %1 clips reached through it are not authorized. Import that folder via "
                                 "File > Import to use them.")
                      .arg(QString::number(static_cast<qulonglong>(clips.size())));
}

// One clip is named; of several, the first is named and the rest counted, so four names give the
// first "and 3 more clips".
std::optional<QString> foreignClipsText(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    const QString first = QStringLiteral("\u201C") + QString::fromStdString(names.front()) + QStringLiteral("\u201D");
    if (names.size() == 1)
        return QStringLiteral("No file found for %1, at its stored path or in the project's media folder, is the one "
                              "the project recorded for it: the clip is not played, exported or handed off.")
            .arg(first);
    return QStringLiteral("No file found for %1 and %2, at their stored paths or in the project's media folder, is the "
                          "one the project recorded for them: these clips are not played, exported or handed off.")
        .arg(first, counted(names.size() - 1, QStringLiteral("more clip"), QStringLiteral("more clips")));
}

std::optional<QString> cacheLinksText(const std::vector<folder_below::Link>& cacheLinks) {
    if (cacheLinks.empty()) return std::nullopt;
    const folder_below::Link& first = cacheLinks.front();
    // When the first link is the cache folder itself, it is the only one told of, whatever follows
    // it in the list.
    if (first.at == project_cache::kFolderName)
        return QStringLiteral("The project's cache folder is a link to %1: nothing is cached there.")
            .arg(inQuotes(first.leadsTo));
    QString text = QStringLiteral("%1 in the project's cache folder is a link to %2")
                       .arg(inQuotes(first.at), inQuotes(first.leadsTo));
    if (cacheLinks.size() == 1) return text + QStringLiteral(": nothing is cached through it.");
    return text + QStringLiteral(" (and %1 more): nothing is cached through them.")
                      .arg(counted(cacheLinks.size() - 1, QStringLiteral("link"), QStringLiteral("links")));
}

}  // namespace

// Goes from the media folder to the links below it and then to the cache. No sentence gives
// nullopt, not an empty string, so a caller can tell that there is nothing to show.
std::optional<QString> OpenNotices::linksText() const {
    QStringList sentences;
    if (const auto folder = mediaFolderText(mediaFolderLeadsTo, clipsThroughMediaFolder)) sentences << *folder;
    if (const auto media = mediaLinksText(mediaLinks)) sentences << *media;
    if (const auto cache = cacheLinksText(cacheLinks)) sentences << *cache;
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

std::optional<QString> OpenNotices::text() const {
    QStringList sentences;
    // Being read-only takes the place of two other notices: the migration, by the else, and the
    // missing lock record, by the condition further down.
    if (readOnlyProjectFile)
        sentences << QStringLiteral("\u201C%1\u201D is on a read-only place: edits cannot be saved there.")
                         .arg(QString::fromStdString(readOnlyProjectFile->filename().string()));
    else if (migratedReviewedFlags)
        sentences << QStringLiteral("Migrated reviewed flags on legacy clips.");
    if (unrecordedProjectFile && !readOnlyProjectFile)
        sentences << QStringLiteral("\u201C%1\u201D could not be marked as open here, so another instance of Quivane "
                                    "Dorvik that opens it will not be warned.")
                         .arg(QString::fromStdString(unrecordedProjectFile->filename().string()));
    if (const auto foreign = foreignClipsText(foreignClipNames)) sentences << *foreign;
    // Both kinds share one sentence with a total. Two cache paths and one LUT id give "Ignored 3
    // unsafe references in the project file: 2 cache paths leading outside its cache folder and 1
    // LUT id that cannot name a file."
    if (droppedCachePaths + unsafeLutIds > 0) {
        QStringList parts;
        if (droppedCachePaths > 0)
            parts << counted(droppedCachePaths, QStringLiteral("cache path"), QStringLiteral("cache paths")) +
                         QStringLiteral(" leading outside its cache folder");
        if (unsafeLutIds > 0)
            parts << counted(unsafeLutIds, QStringLiteral("LUT id"), QStringLiteral("LUT ids")) +
                         QStringLiteral(" that cannot name a file");
        sentences << QStringLiteral("Ignored %1 in the project file: %2.")
                         .arg(counted(droppedCachePaths + unsafeLutIds, QStringLiteral("unsafe reference"),
                                      QStringLiteral("unsafe references")),
                              parts.join(QStringLiteral(" and ")));
    }
    if (const auto links = linksText()) sentences << *links;
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join(QLatin1Char(' '));
}

// Counts clips, not different ids: one unsafe id used by two clips counts twice. Clips without a
// grade or without a LUT are passed over.
std::size_t OpenNotices::countUnsafeLutIds(const Project& project) {
    std::size_t count = 0;
    for (const VideoItem& clip : project.videos)
        if (clip.colorAdjustment && clip.colorAdjustment->lutId && !isSafeIdentifier(*clip.colorAdjustment->lutId))
            ++count;
    return count;
}

// Judges each clip first by the paths it names and then, for a copy that is gone, by its file name
// in the folder. The result is in project order with one entry per clip, so two clips with the
// same file name appear twice.
std::vector<std::string> OpenNotices::clipsThroughMediaLink(const Project& project,
                                                           const std::filesystem::path& mediaFolder,
                                                           const std::vector<std::string>& approved) {
    namespace fs = std::filesystem;
    // Standardised without following links, so the last part is still the name of the link itself,
    // which linkPlace is built from.
    const fs::path folder = lexicallyStandardised(mediaFolder);
    // The link by the place it lies at and where it leads, for a path that spells its way there otherwise (through
    // another link to the project's folder): it goes out of its folders through this link all the same.
    const fs::path linkPlace = paths::standardized(folder.parent_path()) / folder.filename();
    const std::string leadsTo = paths::standardized(folder).string();
    // Whether a folder the clips' paths name lies where the link leads, links resolved: asked once per folder.
    std::unordered_map<std::string, bool> foldersLeadingIn;
    const auto throughLink = [&](const std::string& stored) {
        // An empty path names no file, so it is not tested as if it were one.
        if (stored.empty()) return false;
        // A path spelt through the folder itself needs no search for the link; approval alone
        // decides.
        if (isPathInsideRoot(stored, folder)) return !MediaSourceGuard::isUnderApprovedRoot(stored, approved);
        const fs::path parent = fs::path(stored).parent_path();
        // The entry is put in as false, and `fresh` is true only for the first clip of a folder,
        // so a hundred clips side by side cost one resolution of their folder. `known` is an
        // iterator, so the line below writes into the map.
        const auto [known, fresh] = foldersLeadingIn.try_emplace(parent.string(), false);
        if (fresh) known->second = paths::isSameOrInside(paths::standardized(parent).string(), leadsTo);
        // The walk along the path is left for the few that need it: unapproved files whose folder
        // lies where the link leads.
        if (!known->second || MediaSourceGuard::isUnderApprovedRoot(stored, approved)) return false;
        const std::optional<folder_below::Link> link = MediaSourceGuard::linkOnTheWay(stored);
        // Ending up in the same place is not enough; the path must pass through this very link.
        // Say /work/p/media leads to /ext/m and /home/q leads to /work/p. Then /home/q/media/a.mov
        // has its deepest link at /home/q/media, whose place resolves to /work/p/media, and
        // counts. /ext/m/a.mov names the target directly, has no link on its way and does not
        // count.
        return link && paths::standardized(link->at.parent_path()) / link->at.filename() == linkPlace;
    };
    std::vector<std::string> names;
    for (const VideoItem& clip : project.videos) {
        // One of the three files is enough, and the later ones are not looked at once one is
        // found.
        bool reached = throughLink(clip.sourcePath) || (clip.hdPath && throughLink(*clip.hdPath)) ||
                       (clip.sidecarPath && throughLink(*clip.sidecarPath));
        if (!reached && clip.sourceImportMode == SourceImportMode::copied && !clip.sourcePath.empty()) {
            // A copy gone from its place is looked for behind the link under its name (a package moved with its
            // media); a clip used in place is the user's own file, wherever it went.
            const fs::path stored(clip.sourcePath);
            const std::string name = stored.filename().string();
            std::error_code ec;
            // symlink_status does not follow a link, so a dangling link at the stored path still
            // counts as present and the copy is not looked for elsewhere. The name is tested
            // before it is joined to the folder.
            reached = !fs::exists(fs::symlink_status(stored, ec)) && isSafeIdentifier(name) &&
                      MediaSourceGuard::isRegularFile(folder / name) &&
                      !MediaSourceGuard::isUnderApprovedRoot(folder / name, approved);
        }
        if (reached) names.push_back(clip.fileName);
    }
    return names;
}

}  // namespace dorvik
