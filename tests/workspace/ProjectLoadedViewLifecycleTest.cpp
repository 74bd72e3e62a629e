/*
 * Checks when a ProjectLoadedView holds a key monitor and what appearing does to its flags. The
 * tests call onAppear and onDisappear by hand, as a window would, and count registrations in the
 * fake monitors' live list. The view has to end up with one registration while shown and none once
 * hidden or destroyed, however often the calls repeat.
 */
#include "WorkspaceRig.h"

#include "store/ProjectStore.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

TEST(ProjectLoadedViewLifecycle, StartsWithTheDocumentedState) {
    WorkspaceRig w({clip("A")});
    const ProjectLoadedView& v = w.view;
    EXPECT_FALSE(v.reviewState().selectedVideoId());
    EXPECT_FALSE(v.selection().keyboardFocused());
    EXPECT_FALSE(v.reframeKeyMonitor());
    EXPECT_FALSE(v.flags().isImporting() || v.flags().isExporting() || v.flags().showShortcuts() || v.panels().inspectorPanelOpen() ||
                 v.panels().subclipDrawerOpen() || v.hover().hoveringPlayer() || v.filmstrip().generating());
    EXPECT_EQ(v.flags().outputSubMode(), OutputSubMode::export_);
    EXPECT_FALSE(v.draft().in() || v.draft().out() || v.selection().activeSubclipId());
    EXPECT_FALSE(v.hasMultiSelection());
    EXPECT_EQ(w.monitors.live.size(), 0u);
}

TEST(ProjectLoadedViewLifecycle, LeavingForTheImportScreenAndComingBackKeepsOneMonitor) {
    WorkspaceRig w({clip("A")});
    int backfills = 0;
    w.view.setBackfillLogFormatsIfNeeded([&] { ++backfills; });
    w.view.onAppear();
    EXPECT_TRUE(w.view.selection().keyboardFocused());
    w.view.onAppear();
    EXPECT_EQ(w.monitors.live.size(), 1u);

    w.view.flags().isImporting.set(true);
    w.view.onDisappear();
    EXPECT_TRUE(w.monitors.live.empty());
    EXPECT_FALSE(w.view.reframeKeyMonitor());
    w.view.onDisappear();  // removing twice is harmless
    w.view.flags().isImporting.set(false);
    w.view.onAppear();
    EXPECT_EQ(w.monitors.live.size(), 1u);
    // Three onAppear calls were made and the hook ran on each, including the second, which
    // registered no further monitor.
    EXPECT_EQ(backfills, 3);
}

TEST(ProjectLoadedViewLifecycle, APlatformWithoutAMonitorIsTriedAgainOnTheNextAppearance) {
    WorkspaceRig w({clip("A")});
    w.monitors.refuse = true;
    w.view.onAppear();
    // A refusal must leave the view holding nothing, so that the next onAppear asks again.
    EXPECT_FALSE(w.view.reframeKeyMonitor());
    w.view.onDisappear();
    w.monitors.refuse = false;
    w.view.onAppear();
    EXPECT_TRUE(w.view.reframeKeyMonitor());
    EXPECT_EQ(w.monitors.live.size(), 1u);
}

TEST(ProjectLoadedViewLifecycle, APendingImportOpensTheImportScreenOnce) {
    WorkspaceRig w({clip("A")});
    w.rig.store.setPendingImportOnLoad(true);
    w.view.onAppear();
    EXPECT_TRUE(w.view.flags().isImporting());
    // The first appearance consumes the store's request; otherwise the second onAppear would
    // reopen the screen after the flag is reset by hand.
    EXPECT_FALSE(w.rig.store.pendingImportOnLoad());

    w.view.onDisappear();
    w.view.flags().isImporting.set(false);
    w.view.onAppear();
    EXPECT_FALSE(w.view.flags().isImporting());
}

TEST(ProjectLoadedViewLifecycle, ClosingTheWindowRemovesItsMonitor) {
    test::StoreRig rig;
    FakeKeyMonitors monitors;
    {
        // The inner scope destroys the view while the monitors live on. No onDisappear is called,
        // so the destructor must remove the registration.
        ProjectLoadedView view(rig.store, monitors, silentPlayer());
        view.onAppear();
        EXPECT_EQ(monitors.live.size(), 1u);
    }
    EXPECT_TRUE(monitors.live.empty());
}

}  // namespace
}  // namespace dorvik
