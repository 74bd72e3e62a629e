/*
 * Converts the shared preferences between typed values and what the settings store holds. Enums
 * are stored as their toString text, and the reader of the tier checks the stored type before it
 * parses. Marking a tip rewrites the whole list, starting from the same reader that hasSeenTabTip
 * uses, so both agree on what a malformed list means.
 */
#include "store/AppPreferences.h"

#include "platform/Settings.h"

#include <QStringList>
#include <QVariant>

namespace dorvik {
namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The stored list of seen workspaces; anything that is not a list of texts counts as empty. (The
// settings file cannot tell a one-element list from a single text, so a text is a one-element list.)
QStringList seenTips(const Settings& settings) {
    const QVariant value = settings.value(AppPreferences::kSeenTabTipsKey);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList result;
        for (const QVariant& item : value.toList()) {
            // One element of another type discards the whole list, even the texts already
            // collected.
            if (item.typeId() != QMetaType::QString) return {};
            result << item.toString();
        }
        return result;
    }
    return {};
}

}  // namespace

bool AppPreferences::colorPreviewEnabled() const {
    // Absence is tested first because an invalid QVariant converts to false, which would turn the
    // default around.
    if (!settings_.contains(kColorPreviewEnabledKey)) return true;
    return settings_.value(kColorPreviewEnabledKey).toBool();
}

void AppPreferences::setColorPreviewEnabled(bool enabled) {
    settings_.setValue(kColorPreviewEnabledKey, enabled);
}

TranscriptionModelTier AppPreferences::transcriptionTier() const {
    const QVariant value = settings_.value(kTranscriptionTierKey);
    // This named array owns the bytes the view below points into, so it must live until the parse
    // is done.
    const QByteArray text = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray();
    return enumFromString<TranscriptionModelTier>(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))
        .value_or(TranscriptionModelTier::fast);
}

void AppPreferences::setTranscriptionTier(TranscriptionModelTier tier) {
    settings_.setValue(kTranscriptionTierKey, fromView(toString(tier)));
}

bool AppPreferences::hasSeenTabTip(DorvikMode mode) const {
    return seenTips(settings_).contains(fromView(toString(mode)));
}

void AppPreferences::markTabTipSeen(DorvikMode mode) {
    QStringList seen = seenTips(settings_);
    // A stored [a, a] marked with b is written back as [a, b].
    seen.removeDuplicates();
    const QString name = fromView(toString(mode));
    if (!seen.contains(name)) seen << name;
    settings_.setValue(kSeenTabTipsKey, seen);
}

}  // namespace dorvik
