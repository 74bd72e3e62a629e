/*
 * Derives the window's current screen from the import and output flags instead of storing it, and
 * changes the screen by setting those flags. Menu commands arrive through observeCommands, pass
 * the checks in the request handlers and end as flag changes, which come back out as the changed
 * signal. Status messages run beside this on their own timer, which clears them through the store.
 */
#include "workspace/WorkspaceScreens.h"

#include "app/CommandBus.h"
#include "app/MenuModel.h"
#include "store/AppPreferences.h"
#include "store/ProjectStore.h"
#include "workspace/ProjectLoadedView.h"

#include <algorithm>

namespace dorvik {

WorkspaceScreens::WorkspaceScreens(ProjectLoadedView& view, AppPreferences& preferences,
                                   std::shared_ptr<DebounceClock> clock, QObject* parent)
    : QObject(parent), view_(view), store_(view.store()), preferences_(preferences), clock_(std::move(clock)) {
    // Three sources feed one signal without saying which of them changed, so a listener has to
    // read screen(), showsTabTip() and hasSelects() again.
    connect(&view_.flags(), &WorkspaceFlags::changed, this, &WorkspaceScreens::changed);
    connect(&view_.reviewState(), &ReviewState::dorvikModeChanged, this, &WorkspaceScreens::changed);
    connect(&store_, &ProjectStore::projectChanged, this, &WorkspaceScreens::changed);
}

// Cuts the bus off while the members its handlers use still exist; QObject's own destructor would
// do so only after they are gone.
WorkspaceScreens::~WorkspaceScreens() { observeCommands(nullptr); }

WorkspaceScreens::Screen WorkspaceScreens::screen() const {
    if (view_.flags().isImporting()) return Screen::import;
    if (view_.flags().isExporting()) return Screen::output;
    return Screen::workspace;
}

bool WorkspaceScreens::hasSelects() const { return menu::hasSelects(store_.project()); }

void WorkspaceScreens::handleImportRequest() {
    if (view_.flags().isImporting() || view_.flags().isExporting()) return;
    view_.flags().isImporting.set(true);
}

void WorkspaceScreens::handleOutputRequest(OutputSubMode mode) {
    if (view_.flags().isImporting() || view_.flags().isExporting() || !hasSelects()) return;
    // The mode is set before the flag, so whatever reacts to isExporting already finds the right
    // mode.
    view_.flags().outputSubMode.set(mode);
    view_.flags().isExporting.set(true);
}

// Checks neither the flags nor the selects, unlike handleOutputRequest; while isImporting is set,
// screen() still answers import.
void WorkspaceScreens::openExport() {
    view_.flags().outputSubMode.set(OutputSubMode::export_);
    view_.flags().isExporting.set(true);
}

void WorkspaceScreens::switchWorkspace(DorvikMode mode) { view_.reviewState().setDorvikMode(mode); }

bool WorkspaceScreens::showsTabTip() const { return !preferences_.hasSeenTabTip(view_.reviewState().dorvikMode()); }

void WorkspaceScreens::dismissTabTip() {
    preferences_.markTabTipSeen(view_.reviewState().dorvikMode());
    // Preferences are not among the sources the constructor connects to, so raising the nonce is
    // what makes the flags report a change and the tip row be looked at again.
    view_.flags().tabTipNonce.set(view_.flags().tabTipNonce() + 1);
}

void WorkspaceScreens::dismissStatusMessage() { store_.setStatusMessage(std::nullopt); }

std::chrono::milliseconds WorkspaceScreens::statusMessageLifetime(const QString& message) {
    // A line of the banner is read in the usual lifetime; beyond it, at about the pace of a careful reader.
    constexpr qsizetype oneLine = 80;
    constexpr std::chrono::milliseconds::rep perCharacter = 60;
    // Up to 80 characters add nothing; 100 characters are 20 beyond, which adds 1200 ms to 2800
    // and gives 4000 ms.
    const qsizetype beyond = std::max<qsizetype>(message.size() - oneLine, 0);
    return kStatusMessageLifetime + std::chrono::milliseconds(perCharacter * beyond);
}

void WorkspaceScreens::autoClearStatusMessage(const QString& message) {
    ProjectStore* store = &store_;
    // The callback holds the store and its own copy of the text rather than this object, and
    // compares texts so that a different message shown meanwhile is left alone.
    statusWait_ = clock_->after(statusMessageLifetime(message), [store, message] {
        if (store->statusMessage() == message) store->clearStatusMessage();
    });
}

void WorkspaceScreens::observeCommands(CommandBus* bus) {
    // Old connections go first, so calling this again with the same bus does not handle a command
    // twice.
    for (const QMetaObject::Connection& c : commandConnections_) disconnect(c);
    commandConnections_.clear();
    if (!bus) return;
    commandConnections_.push_back(
        connect(bus, &CommandBus::importRequested, this, &WorkspaceScreens::handleImportRequest));
    commandConnections_.push_back(connect(bus, &CommandBus::exportRequested, this,
                                          [this] { handleOutputRequest(OutputSubMode::export_); }));
    commandConnections_.push_back(connect(bus, &CommandBus::selectsHandoffRequested, this,
                                          [this] { handleOutputRequest(OutputSubMode::handoff); }));
}

}  // namespace dorvik
