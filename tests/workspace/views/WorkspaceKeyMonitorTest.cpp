#include "workspace/views/WorkspaceKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {

// A focusable widget inside a window that counts the key presses it receives.
struct KeyTarget : QWidget {
    QList<int> keys;
    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }
    void keyPressEvent(QKeyEvent* e) override {
        keys << e->key();
        e->ignore();  // let it propagate to the window, as unhandled keys do
    }
};

}  // namespace

TEST(WorkspaceKeyMonitor, SeesEachKeyOnceBeforeAnyWidgetAndSwallowsWhatTheHandlerTakes) {
    QWidget window;
    auto* target = new KeyTarget;
    (new QVBoxLayout(&window))->addWidget(target);
    window.show();
    target->setFocus();
    QApplication::processEvents();
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(handle);

    WorkspaceKeyMonitor monitor;
    QList<KeyStroke> seen;
    monitor.setHandler([&](const KeyStroke& k) {
        seen << k;
        return k.key == Qt::Key_Backspace;
    });

    QTest::keyClick(handle, Qt::Key_Backspace);
    EXPECT_TRUE(seen.isEmpty());  // not installed yet
    EXPECT_EQ(target->keys, QList<int>{Qt::Key_Backspace});

    const std::optional<KeyMonitorHost::Token> token = monitor.addKeyDownMonitor();
    ASSERT_TRUE(token);
    EXPECT_FALSE(monitor.addKeyDownMonitor());  // one at a time
    target->keys.clear();
    QTest::keyClick(handle, Qt::Key_Backspace);
    QTest::keyClick(handle, Qt::Key_J, Qt::ShiftModifier);
    ASSERT_EQ(seen.size(), 2);  // the Shift key on its own is not a key-down here
    EXPECT_EQ(seen[1].key, Qt::Key_J);
    EXPECT_TRUE(seen[1].modifiers.shift);
    EXPECT_EQ(target->keys, (QList<int>{Qt::Key_Shift, Qt::Key_J}));  // the swallowed Backspace never arrived

    monitor.removeMonitor(*token);
    EXPECT_FALSE(monitor.isInstalled());
    QTest::keyClick(handle, Qt::Key_Backspace);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(monitor.addKeyDownMonitor());
}
