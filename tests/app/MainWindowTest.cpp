#include "app/views/MainWindow.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(MainWindow, HasTitleAndMinimumSize) {
    dorvik::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Quivane Dorvik");
    EXPECT_EQ(window.minimumSize(), QSize(1100, 720));
    EXPECT_NE(window.findChild<QLabel*>("homePlaceholder"), nullptr);
}
