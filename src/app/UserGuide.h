#pragma once
// The user guide that ships among the application's resources: loading it for the viewer and saving
// a byte copy of it.
#include <QString>

#include <filesystem>
#include <optional>

namespace dorvik::guide {

inline const QString kResourcePath = QStringLiteral(":/UserGuide.md");

struct LoadResult {
    QString content;
    std::optional<QString> error;  // the message shown in place of the guide
};

// Reads the guide as UTF-8 text. A missing resource gives "UserGuide.md not found in bundle.";
// an unreadable or oversized file, or one that is not UTF-8, gives "Could not read UserGuide.md: …".
LoadResult load(const QString& resourcePath = kResourcePath);

// Copies the guide byte for byte to `destination`, replacing an existing file only once the copy is
// complete beside it. On failure any existing file is left as it was and GuideSaveError is thrown.
void saveMarkdownCopy(const std::filesystem::path& destination, const QString& resourcePath = kResourcePath);

}  // namespace dorvik::guide
