/*
 * Turns the reframe choices into settings values and back. Presets pass through `presets_`, which
 * does the storing, while the recent folders are handled here as a list of texts under their own
 * key. Adding a folder starts from the same filtered list that callers get, so writing it back
 * also sheds the entries the filter dropped.
 */
#include "reframe/ReframePreferences.h"

#include "platform/Settings.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <system_error>

namespace dorvik {

ReframePreferences::ReframePreferences(Settings& settings, std::filesystem::path keptFolder)
    : settings_(settings), presets_(settings, std::move(keptFolder), {kPresetsKey, "reframe-presets", "reframe", "ReframePresets"}) {}

std::vector<ReframePreset> ReframePreferences::loadPresets() { return presets_.load<ReframePreset>(); }

void ReframePreferences::savePresets(const std::vector<ReframePreset>& presets) {
    try {
        presets_.save(presets);
    } catch (const SaveError& e) {
        // A list that cannot be encoded is not written, and the caller is not told.
        if (e.kind() != SaveError::Kind::unencodable) throw;
    }
}

// An unset key, or a value of another type, matches none of the branches and gives an empty list.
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
        // With `ec`, a folder that cannot be checked counts as gone instead of throwing.
        if (!path.isEmpty() && std::filesystem::exists(folder, ec)) kept.push_back(std::move(folder));
    }
    return kept;
}

void ReframePreferences::addRecentDestination(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> list = recentDestinations();
    // Compared as text, so one folder spelled two ways makes two entries.
    std::erase_if(list, [&](const std::filesystem::path& p) { return p.string() == folder.string(); });
    list.insert(list.begin(), folder);
    // From A, B, C, D, E, adding C gives C, A, B, D, E, and adding F gives F, A, B, C, D.
    if (list.size() > static_cast<std::size_t>(kRecentDestinationLimit)) list.resize(kRecentDestinationLimit);
    QStringList paths;
    for (const auto& p : list) paths << QString::fromStdString(p.string());
    settings_.setValue(kRecentDestinationsKey, paths);
}

}  // namespace dorvik
