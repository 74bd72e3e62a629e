#include "app/RootRouter.h"

#include "app/CommandBus.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"

namespace dorvik {

RootRouter::RootRouter(CommandBus& bus, Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    connect(&bus, &CommandBus::newProjectRequested, this, [this] {
        if (!projectOpen_) requestNewProject();
    });
    connect(&bus, &CommandBus::openProjectRequested, this, [this] {
        if (!projectOpen_) emit openProjectPanelRequested();
    });
    connect(&bus, &CommandBus::importSelloSelectsRequested, this, [this] {
        if (!projectOpen_) emit importSelloPanelRequested();
    });
    connect(&bus, &CommandBus::showWelcomeTourRequested, this, [this] {
        showWelcomeCard_ = true;
        emit welcomeCardAnimated(true);
        emit changed();
    });
    connect(&bus, &CommandBus::resetTipsRequested, this, [this] { settings_.remove(AppPreferences::kSeenTabTipsKey); });
}

RootRouter::Screen RootRouter::screen() const {
    if (projectOpen_) return Screen::workspace;
    if (creatingProject_) return Screen::newProject;
    return Screen::home;
}

void RootRouter::setProjectOpen(bool open) {
    if (projectOpen_ == open) return;
    projectOpen_ = open;
    emit changed();
}

void RootRouter::firstShown() {
    if (projectOpen_) return;
    if (settings_.value(kHasSeenWelcomeTourKey, false).toBool()) return;
    showWelcomeCard_ = true;
    emit changed();
}

void RootRouter::requestNewProject() {
    creatingProject_ = true;
    emit changed();
}

void RootRouter::newProjectFormDismissed() {
    creatingProject_ = false;
    emit changed();
}

void RootRouter::hideWelcomeCardAfterAction() {
    settings_.setValue(kHasSeenWelcomeTourKey, true);
    showWelcomeCard_ = false;
    emit welcomeCardAnimated(false);
    emit changed();
}

void RootRouter::welcomeOpenSample() {
    hideWelcomeCardAfterAction();
    emit openSampleRequested();
}

void RootRouter::welcomeNewProject() {
    hideWelcomeCardAfterAction();
    // The form is only for when no project is open; a flag set now would show it after closing.
    if (!projectOpen_) requestNewProject();
}

void RootRouter::welcomeDismiss() { hideWelcomeCardAfterAction(); }

QString RootRouter::errorAlertMessage(const std::optional<QString>& description) {
    return description ? *description : QStringLiteral("Unknown error.");
}

}  // namespace dorvik
