#include "kit/views/ElidedLabel.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace dorvik;

// A message that needs two lines breaks between words, and one that needs more ends in "…" with the
// whole text in the tool tip; one that fits has no tool tip.
TEST(ElidedLabel, WrapsBetweenWordsAndShowsAShortenedTextWholeInItsToolTip) {
    ElidedLabel label(2, Qt::ElideRight);
    const QString message = QStringLiteral("The export session could not write C0002.MP4 into the chosen folder");
    label.setFullText(message);
    const double advance = QFontMetricsF(label.font()).horizontalAdvance(message);
    label.resize(int(advance * 0.6), 100);
    label.show();
    QApplication::processEvents();
    QStringList lines = label.text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(' ')) << lines[0].toStdString();
    EXPECT_EQ(lines.join(QString()), message);
    EXPECT_TRUE(label.toolTip().isEmpty());

    label.resize(int(advance * 0.35), 100);
    QApplication::processEvents();
    lines = label.text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(' ')) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    EXPECT_EQ(label.toolTip(), message);
}
