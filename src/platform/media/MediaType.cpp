/*
 * Decides from a file's name alone whether to treat it as playable media, asking Qt's type
 * database first and the fixed extension list second.
 */
#include "platform/media/MediaType.h"

#include "platform/base/Text.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace dorvik::media_type {
namespace {

bool isAudiovisual(const QMimeType& type) {
    auto matches = [](const QString& name) {
        return name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("audio/"));
    };
    if (!type.isValid()) return false;
    if (matches(type.name())) return true;
    // A type whose own name starts otherwise still counts when something it derives from is video
    // or audio.
    for (const QString& ancestor : type.allAncestors())
        if (matches(ancestor)) return true;
    return false;
}

}  // namespace

bool isVideoFile(const std::filesystem::path& file) {
    static const QMimeDatabase database;
    const QString name = QString::fromStdString(file.filename().string());
    if (isAudiovisual(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension))) return true;
    std::string extension = file.extension().string();
    if (extension.empty()) return false;
    // Drops the leading dot, so "clip.MXF" gives "mxf"; the empty check above keeps `substr(1)`
    // within range.
    extension = text::asciiLower(std::string_view(extension).substr(1));
    for (auto known : kVideoExtensions)
        if (extension == known) return true;
    return false;
}

}  // namespace dorvik::media_type
