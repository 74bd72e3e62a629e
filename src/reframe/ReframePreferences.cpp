#include "reframe/ReframePreferences.h"

#include "model/JsonError.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <system_error>

namespace dorvik {

std::vector<ReframePreset> ReframePreferences::loadPresets() const {
    const QVariant stored = settings_.value(kPresetsKey);
    if (stored.typeId() != QMetaType::QByteArray) return {};
    const QByteArray bytes = stored.toByteArray();
    try {
        return decodeJsonText<std::vector<ReframePreset>>(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception&) {
        return {};
    }
}

void ReframePreferences::savePresets(const std::vector<ReframePreset>& presets) {
    std::string text;
    try {
        text = encodeJsonText(presets);
    } catch (const std::exception&) {
        return;
    }
    settings_.setValue(kPresetsKey, QByteArray::fromStdString(text));
}

std::vector<std::filesystem::path> ReframePreferences::recentDestinations() const {
    const QVariant stored = settings_.value(kRecentDestinationsKey);
    QStringList paths;
    // The settings file cannot tell a one-element list from a single text.
    if (stored.typeId() == QMetaType::QStringList) {
        paths = stored.toStringList();
    } else if (stored.typeId() == QMetaType::QString) {
        paths = {stored.toString()};
    } else if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : stored.toList()) {
            if (item.typeId() != QMetaType::QString) return {};
            paths << item.toString();
        }
    }
    std::vector<std::filesystem::path> kept;
    for (const QString& path : paths) {
        std::filesystem::path folder(path.toStdString());
        std::error_code ec;
        if (!path.isEmpty() && std::filesystem::exists(folder, ec)) kept.push_back(std::move(folder));
    }
    return kept;
}

void ReframePreferences::addRecentDestination(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> list = recentDestinations();
    std::erase_if(list, [&](const std::filesystem::path& p) { return p.string() == folder.string(); });
    list.insert(list.begin(), folder);
    if (list.size() > static_cast<std::size_t>(kRecentDestinationLimit)) list.resize(kRecentDestinationLimit);
    QStringList paths;
    for (const auto& p : list) paths << QString::fromStdString(p.string());
    settings_.setValue(kRecentDestinationsKey, paths);
}

}  // namespace dorvik
