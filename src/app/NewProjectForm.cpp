/*
 * Turns the raw form fields into a checked name, a preview text, a details record and a file path.
 * The check, the preview and the record all go through trimmedName(), so they agree on what the
 * name is. Nothing here changes a field or touches the disk.
 */
#include "app/NewProjectForm.h"

#include <QTimeZone>

namespace dorvik {
namespace {
// A field holding only white space counts as not filled in: "  " gives nullopt, " Oslo " gives
// "Oslo".
std::optional<QString> nonEmptyTrimmed(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace

QString NewProjectForm::trimmedName() const { return projectName.trimmed(); }

bool NewProjectForm::canCreate() const {
    const QString name = trimmedName();
    // The name becomes a single path component, which a "/" would split, and a leading dot would
    // make a hidden file on Linux. Trimming comes first, so " .a" is refused too.
    return !name.isEmpty() && !name.contains(u'/') && !name.startsWith(u'.') && !isCreating;
}

QString NewProjectForm::previewName() const {
    const QString name = trimmedName();
    return name.isEmpty() ? QStringLiteral("MyProject") : name;
}

QString NewProjectForm::layoutPreview() const {
    const QString p = previewName();
    if (!createProjectFolder) return QStringLiteral("<parent>/") + p + QStringLiteral(".qvdorvik");
    return QStringLiteral("<parent>/") + p + QStringLiteral("/\n  ") + p + QStringLiteral(".qvdorvik\n  ") +
           QStringLiteral(".qvdorvik-cache/   (created lazily)\n  ") +
           QStringLiteral("selects/          (created on first export)");
}

NewProjectDetails NewProjectForm::details() const {
    NewProjectDetails d;
    d.name = trimmedName();
    if (includeShootDate) d.shootDate = shootDateText(shootDate);
    d.clientOrSeries = nonEmptyTrimmed(clientOrSeries);
    d.location = nonEmptyTrimmed(location);
    d.notes = nonEmptyTrimmed(notes);
    return d;
}

std::filesystem::path NewProjectForm::projectFileLocation(const std::filesystem::path& chosen,
                                                          bool createProjectFolder, const QString& trimmedName) {
    if (!createProjectFolder) return chosen;
    // The name is used for the file inside the chosen folder: /v/Reel with the name Reel gives
    // /v/Reel/Reel.qvdorvik.
    return chosen / (trimmedName + QStringLiteral(".qvdorvik")).toStdString();
}

QString NewProjectForm::shootDateText(const QDateTime& instant) {
    // The conversion comes before date(), so the day can differ from the local one: 00:30 at UTC+2
    // falls on the previous day.
    return instant.toTimeZone(QTimeZone::utc()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace dorvik
