#pragma once
// Checks a sheet in a large window: its column (named "sheetColumn") grows well past a narrow form's width
// and stands in the middle rather than leaving the right of the window empty.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace dorvik::test {

inline void expectWideCentredColumn(QWidget& sheet, const char* name) {
    sheet.resize(1920, 1000);
    sheet.show();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget* column = nullptr;
    for (const QWidget* c : sheet.findChildren<QWidget*>(QStringLiteral("sheetColumn")))
        if (c->isVisibleTo(&sheet)) column = c;
    ASSERT_NE(column, nullptr) << name;
    const int left = column->mapTo(&sheet, QPoint(0, 0)).x();
    const int right = sheet.width() - left - column->width();
    EXPECT_GE(column->width(), 1000) << name;
    // A scroll bar on one side only: within its width of the middle.
    EXPECT_NEAR(left, right, 24) << name;
}

}  // namespace dorvik::test
