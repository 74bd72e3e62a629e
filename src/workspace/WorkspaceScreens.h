#pragma once
// What fills the open project's window and the commands that change it: the import screen, the output
// screen (export or hand-off) or the workspace with its tabs; the menu's import, export and hand-off
// commands, which count only while the workspace is shown; the workspace tips and the status banner's
// timed clearing. Works on the window's state (ProjectLoadedView); the widgets follow it. GUI thread only.
#include "model/DorvikMode.h"
#include "model/OutputSubMode.h"
#include "store/DebounceClock.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace dorvik {

class AppPreferences;
class CommandBus;
class ProjectLoadedView;
class ProjectStore;

class WorkspaceScreens : public QObject {
    Q_OBJECT
public:
    enum class Screen { import, output, workspace };
    static constexpr std::chrono::milliseconds kStatusMessageLifetime{2800};
    // How long a status message stays: kStatusMessageLifetime for a line, longer for a longer one (an open's
    // notices), so that it can be read to the end.
    static std::chrono::milliseconds statusMessageLifetime(const QString& message);

    WorkspaceScreens(ProjectLoadedView& view, AppPreferences& preferences,
                     std::shared_ptr<DebounceClock> clock = DebounceClock::system(), QObject* parent = nullptr);
    ~WorkspaceScreens() override;

    // The import screen wins over the output screen, which wins over the workspace.
    Screen screen() const;

    bool hasSelects() const;
    void handleImportRequest();
    void handleOutputRequest(OutputSubMode mode);
    void openExport();
    void switchWorkspace(DorvikMode mode);
    // The tip row shows while the current workspace's tip has not been dismissed.
    bool showsTabTip() const;
    void dismissTabTip();
    void dismissStatusMessage();
    // Clears `message` after its lifetime unless another message has replaced it by then; a newer call
    // replaces the wait. The window calls it for every message the banner shows.
    void autoClearStatusMessage(const QString& message);

    // Follows the menu's import, export and hand-off commands while `bus` is set; none (the default)
    // while the workspace content is not shown.
    void observeCommands(CommandBus* bus);

signals:
    // The screen, the tip row or the selects may have changed.
    void changed();

private:
    ProjectLoadedView& view_;
    ProjectStore& store_;
    AppPreferences& preferences_;
    std::shared_ptr<DebounceClock> clock_;
    std::unique_ptr<DebounceClock::Wait> statusWait_;
    std::vector<QMetaObject::Connection> commandConnections_;
};

}  // namespace dorvik
