#pragma once
// The question asked before opening a project that another running instance may have open: which process of
// which machine holds it, and the choice to open it anyway or leave it.
#include "store/ProjectLock.h"

#include <QString>

#include <filesystem>

namespace dorvik {

struct LockedProjectPrompt {
    QString messageText;
    QString informativeText;
    QString openAnyway;  // confirms
    QString cancel;

    friend bool operator==(const LockedProjectPrompt&, const LockedProjectPrompt&) = default;
};

namespace locked_project {

inline const QString kOpenAnyway = QStringLiteral("Open Anyway");
inline const QString kCancel = QStringLiteral("Cancel");

LockedProjectPrompt prompt(const std::filesystem::path& projectFile, const ProjectLockInspection& found);

}  // namespace locked_project
}  // namespace dorvik
