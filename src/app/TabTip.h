#pragma once
// The onboarding tip of each workspace, keyed by the workspace's raw value.
#include <QString>

#include <optional>

namespace dorvik {

struct TabTip {
    QString symbol;  // symbol name of the shared icon table
    QString text;
};

inline const QString kSeenTabTipsKey = QStringLiteral("Quivane.Dorvik.SeenTabTips");

// "review", "transcript", "reframe" or "color"; none for any other text.
std::optional<TabTip> tabTipFor(const QString& modeRaw);

}  // namespace dorvik
