#include "WorkspaceRig.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace workspace_test;

TEST(ProjectLoadedViewLifecycle, AppearingTwiceAroundTheImportScreenKeepsOneMonitor) {
    WorkspaceRig w({clip("A")});
    w.view.onAppear();
    EXPECT_TRUE(w.view.keyboardFocused());
    w.view.onAppear();
    EXPECT_EQ(w.monitors.live.size(), 1u);

    w.view.setIsImporting(true);
    w.view.onDisappear();
    EXPECT_TRUE(w.monitors.live.empty());
    EXPECT_FALSE(w.view.reframeKeyMonitor());
    w.view.setIsImporting(false);
    w.view.onAppear();
    EXPECT_EQ(w.monitors.live.size(), 1u);
}

}  // namespace
}  // namespace dorvik
