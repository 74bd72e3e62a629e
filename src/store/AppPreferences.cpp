#include "store/AppPreferences.h"

#include "platform/Settings.h"

#include <QStringList>
#include <QVariant>

namespace dorvik::AppPreferences {
namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The stored list of seen workspaces; anything that is not a list of texts counts as empty. (The
// settings file cannot tell a one-element list from a single text, so a text is a one-element list.)
QStringList seenTips(const Settings& settings) {
    const QVariant value = settings.value(kSeenTabTipsKey);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList result;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString) return {};
            result << item.toString();
        }
        return result;
    }
    return {};
}

}  // namespace

bool colorPreviewEnabled(const Settings& settings) {
    if (!settings.contains(kColorPreviewEnabledKey)) return true;
    return settings.value(kColorPreviewEnabledKey).toBool();
}

TranscriptionModelTier transcriptionTier(const Settings& settings) {
    const QVariant value = settings.value(kTranscriptionTierKey);
    const QByteArray text = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : QByteArray();
    return enumFromString<TranscriptionModelTier>(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))
        .value_or(TranscriptionModelTier::fast);
}

void setTranscriptionTier(Settings& settings, TranscriptionModelTier tier) {
    settings.setValue(kTranscriptionTierKey, fromView(toString(tier)));
}

bool hasSeenTabTip(const Settings& settings, DorvikMode mode) {
    return seenTips(settings).contains(fromView(toString(mode)));
}

void markTabTipSeen(Settings& settings, DorvikMode mode) {
    QStringList seen = seenTips(settings);
    seen.removeDuplicates();
    const QString name = fromView(toString(mode));
    if (!seen.contains(name)) seen << name;
    settings.setValue(kSeenTabTipsKey, seen);
}

bool colorPreviewEnabled() { return colorPreviewEnabled(Settings()); }
TranscriptionModelTier transcriptionTier() { return transcriptionTier(Settings()); }
void setTranscriptionTier(TranscriptionModelTier tier) {
    Settings settings;
    setTranscriptionTier(settings, tier);
}
bool hasSeenTabTip(DorvikMode mode) { return hasSeenTabTip(Settings(), mode); }
void markTabTipSeen(DorvikMode mode) {
    Settings settings;
    markTabTipSeen(settings, mode);
}

}  // namespace dorvik::AppPreferences
