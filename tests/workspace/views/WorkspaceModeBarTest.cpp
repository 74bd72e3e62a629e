/*
 * Reads the mode bar's tabs through Qt's accessibility interface under two current modes in turn,
 * then presses one tab through that same interface and expects the bar's signal to carry its mode.
 */
#include "workspace/views/WorkspaceModeBar.h"

#include "kit/views/Style.h"

#include <QAbstractButton>
#include <QAccessible>

#include <gtest/gtest.h>

#include <vector>

using namespace dorvik;

// Assistive technology reads each workspace tab as a button named after its mode, the current one selected.
TEST(WorkspaceModeBar, TheCurrentTabIsTheSelectedOneToAssistiveTechnology) {
    TextScaler scaler;
    WorkspaceModeBar bar(&scaler);
    const DorvikMode modes[] = {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color};
    // Both passes share one bar, so in the second reframe must have lost the selected state that
    // review gains; a flag that is set but not cleared fails here.
    for (DorvikMode current : {DorvikMode::reframe, DorvikMode::review}) {
        bar.setCurrentMode(current);
        for (DorvikMode mode : modes) {
            QAbstractButton* tab = bar.tab(mode);
            // A mode whose tab is null is skipped, so this loop does not require all four to
            // exist.
            if (!tab) continue;
            QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(tab);
            ASSERT_NE(reading, nullptr);
            EXPECT_EQ(reading->role(), QAccessible::Button);
            EXPECT_EQ(reading->text(QAccessible::Name), tab->accessibleName());
            // The selected flag is a one-bit field, hence the cast before comparing.
            EXPECT_EQ(bool(reading->state().selected), mode == current) << tab->text().toStdString();
        }
    }
    std::vector<DorvikMode> requested;
    // Connected after the loop, so the list holds nothing from the setCurrentMode calls above.
    QObject::connect(&bar, &WorkspaceModeBar::workspaceRequested, [&](DorvikMode mode) { requested.push_back(mode); });
    QAccessibleInterface* transcript = QAccessible::queryAccessibleInterface(bar.tab(DorvikMode::transcript));
    ASSERT_NE(transcript->actionInterface(), nullptr);
    transcript->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Comparing the whole list also fails on a second signal from the single press.
    EXPECT_EQ(requested, std::vector<DorvikMode>{DorvikMode::transcript});
}
