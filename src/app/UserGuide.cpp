#include "app/UserGuide.h"

#include "app/GuideSaveError.h"
#include "platform/base/Text.h"

#include <QFile>
#include <QSaveFile>

namespace dorvik::guide {
namespace {
constexpr qint64 kMaxGuideBytes = 8 * 1024 * 1024;

std::optional<QByteArray> readCapped(QFile& file) {
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.read(kMaxGuideBytes + 1);
    if (bytes.size() > kMaxGuideBytes) return std::nullopt;
    return bytes;
}
}  // namespace

LoadResult load(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.exists()) return {{}, QStringLiteral("UserGuide.md not found in bundle.")};
    const auto bytes = readCapped(file);
    if (!bytes) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : QStringLiteral("The file is too large.");
        return {{}, QStringLiteral("Could not read UserGuide.md: ") + reason};
    }
    if (!text::isValidUtf8(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))))
        return {{}, QStringLiteral("Could not read UserGuide.md: The file is not valid UTF-8 text.")};
    return {QString::fromUtf8(*bytes), std::nullopt};
}

void saveMarkdownCopy(const std::filesystem::path& destination, const QString& resourcePath) {
    QFile source(resourcePath);
    const auto bytes = readCapped(source);
    if (!bytes) throw GuideSaveError(QStringLiteral("The guide could not be read."));
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the target.
    QSaveFile out(QString::fromStdString(destination.string()));
    if (!out.open(QIODevice::WriteOnly)) throw GuideSaveError(out.errorString());
    if (out.write(*bytes) != bytes->size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        throw GuideSaveError(reason);
    }
    if (!out.commit()) throw GuideSaveError(out.errorString());
}

}  // namespace dorvik::guide
