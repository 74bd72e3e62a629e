#pragma once
// The New Project form's state and rules: which names are accepted, the preview of the files that
// will exist, and the details the first project record is built from.
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <optional>

namespace dorvik {

struct NewProjectDetails {
    QString name;  // trimmed
    std::optional<QString> shootDate;  // "yyyy-MM-dd" of the chosen instant in UTC
    std::optional<QString> clientOrSeries;
    std::optional<QString> location;
    std::optional<QString> notes;
};

class NewProjectForm {
public:
    explicit NewProjectForm(QDateTime now = QDateTime::currentDateTimeUtc()) : shootDate(std::move(now)) {}

    QString projectName;
    bool includeShootDate = false;
    QDateTime shootDate;
    QString clientOrSeries;
    QString location;
    QString notes;
    bool createProjectFolder = true;
    bool isCreating = false;

    // The name without leading and trailing white space and newlines; nothing inside changes.
    QString trimmedName() const;
    // A non-empty name with no "/" anywhere that does not begin with ".", while nothing is being created.
    bool canCreate() const;
    // The trimmed name, or "MyProject" while it is empty.
    QString previewName() const;
    // The files that will exist, under "<parent>/".
    QString layoutPreview() const;

    NewProjectDetails details() const;

    // Where the project file goes for the location the user chose: inside a folder of that name
    // (named after the project) with the folder option, else the chosen location itself.
    static std::filesystem::path projectFileLocation(const std::filesystem::path& chosen, bool createProjectFolder,
                                                     const QString& trimmedName);
    // The UTC calendar date of an instant as "yyyy-MM-dd".
    static QString shootDateText(const QDateTime& instant);
};

}  // namespace dorvik
