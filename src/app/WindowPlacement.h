#pragma once
// Where the main window opens: its size, position and maximised state as the user left them at the last
// quit, or a default the first time and whenever the place left behind is on no screen any more (a
// monitor that was unplugged, a smaller desktop).
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace dorvik {

class Settings;

struct WindowPlacement {
    QRect frame;  // the window's geometry when it is not maximised
    bool maximized = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

namespace window_placement {

inline const QString kFrameKey = QStringLiteral("Quivane.Dorvik.MainWindowFrame");
inline const QString kMaximizedKey = QStringLiteral("Quivane.Dorvik.MainWindowMaximized");

// The placement stored at the last quit; nothing when none was stored or it does not read as one.
std::optional<WindowPlacement> load(const Settings& settings);
void save(Settings& settings, const WindowPlacement& placement);

// The saved placement when enough of it lies on one of the screens (their available areas) to be seen
// and grabbed, with its size grown to the window's minimum; otherwise the minimum size centred on the
// primary screen, not maximised.
WindowPlacement resolve(const std::optional<WindowPlacement>& saved, const std::vector<QRect>& screens,
                        const QRect& primary, const QSize& minimum);

}  // namespace window_placement
}  // namespace dorvik
