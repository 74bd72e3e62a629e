#pragma once
// The main window's routing between the home screen, the New Project form and the open project,
// the welcome card's show-once rule, and the reactions to the menu commands that belong to it.
#include <QObject>
#include <QString>

#include <optional>

namespace dorvik {

class CommandBus;
class Settings;

class RootRouter : public QObject {
    Q_OBJECT
public:
    enum class Screen { home, newProject, workspace };

    inline static const QString kHasSeenWelcomeTourKey = QStringLiteral("Quivane.Dorvik.HasSeenWelcomeTour");

    RootRouter(CommandBus& bus, Settings& settings, QObject* parent = nullptr);

    Screen screen() const;
    bool projectOpen() const { return projectOpen_; }
    bool isCreatingProject() const { return creatingProject_; }
    bool showWelcomeCard() const { return showWelcomeCard_; }
    // The welcome card offers its start buttons only while no project is open.
    bool welcomeShowsStartButtons() const { return !projectOpen_; }

    // Follows the store: an open project always wins over the New Project form.
    void setProjectOpen(bool open);
    // Called once when the main window's content is first shown: the welcome card appears until
    // the user has used one of its actions.
    void firstShown();

    // The home screen's New Project button.
    void requestNewProject();
    // The New Project form's Back, Cancel, or its end after a successful creation.
    void newProjectFormDismissed();

    // The welcome card's three actions; each records that the welcome was seen and hides the card.
    void welcomeOpenSample();
    void welcomeNewProject();
    void welcomeDismiss();

    // The error alert's message for the store's error description.
    static QString errorAlertMessage(const std::optional<QString>& description);
    inline static const QString kErrorAlertTitle = QStringLiteral("Project error");

signals:
    void changed();
    // Asks the window to run a panel flow or the sample project (only while no project is open).
    void openProjectPanelRequested();
    void importSelloPanelRequested();
    void openSampleRequested();
    // The welcome card is to be shown or hidden with a fade.
    void welcomeCardAnimated(bool shown);

private:
    void hideWelcomeCardAfterAction();

    Settings& settings_;
    bool projectOpen_ = false;
    bool creatingProject_ = false;
    bool showWelcomeCard_ = false;
};

}  // namespace dorvik
