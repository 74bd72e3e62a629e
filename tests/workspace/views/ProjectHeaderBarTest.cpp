/*
 * Checks the header bar against a fake-backed project store: the project name it shows, its layout
 * when narrow, its three buttons and its reaction to the text scale. Opening a project in the
 * store is what makes the bar show a name, and the title button leads back the other way by
 * closing that project. The help buttons just call the two callbacks, which count their calls
 * here.
 */
#include "workspace/views/ProjectHeaderBar.h"

#include "kit/views/Style.h"
#include "kit/views/ElidedLabel.h"
#include "review_ui/views/ShotHelpers.h"
#include "store/ClipEdits.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"
#include "workspace/ProjectHeaderTexts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {

// The bar is declared last because it takes the store and scaler by reference or pointer, and its
// callbacks capture `this` to raise the counters above it.
struct HeaderBarFixture : ::testing::Test {
    test::StoreRig rig;
    TestProjectStore& store = rig.store;
    TextScaler scaler;
    int shortcutsShown = 0;
    int guidesOpened = 0;
    ProjectHeaderBar bar{store, &scaler, [this] { ++shortcutsShown; }, [this] { ++guidesOpened; }};

    // The file path and the saver are what let an edit be written later; the closing test looks
    // for its file under this same path.
    void openProject(const std::string& name) {
        Project p = test::sampleProject();
        p.name = name;
        store.setProject(std::move(p));
        store.setFilePath(std::filesystem::path("/projects/harbour.qvdorvik"));
        store.installSaver();
    }
    QStringList labelTexts() const {
        QStringList texts;
        // isVisibleTo asks whether a label would show if the bar did, so this also works while the
        // bar itself has not been shown.
        for (const QLabel* l : bar.findChildren<QLabel*>())
            if (l->isVisibleTo(&bar) && !l->text().isEmpty()) texts << l->text();
        return texts;
    }
};

}  // namespace

TEST_F(HeaderBarFixture, FollowsTheOpenProjectsNameAndKeepsTheSeparatorWithoutOne) {
    bar.resize(900, 38);
    EXPECT_FALSE(bar.projectNameLabel()->isVisibleTo(&bar));
    EXPECT_TRUE(labelTexts().contains(QStringLiteral("/")));

    openProject("Harbour Interviews");
    EXPECT_TRUE(bar.projectNameLabel()->isVisibleTo(&bar));
    EXPECT_EQ(bar.projectNameLabel()->fullText(), QStringLiteral("Harbour Interviews"));
    EXPECT_FALSE(review_test::render(bar, "project-header").isNull());

    openProject("Renamed");
    EXPECT_EQ(bar.projectNameLabel()->fullText(), QStringLiteral("Renamed"));
}

TEST_F(HeaderBarFixture, ALongNameIsShortenedInTheMiddleAndTheButtonsStayVisible) {
    // The distinct first and last letters prove where the text was cut: of the 302 characters, an
    // end cut would lose the Z and a front cut the A.
    const QString longName = QStringLiteral("A") + QString(300, QLatin1Char('x')) + QStringLiteral("Z");
    openProject(longName.toStdString());
    bar.resize(520, 38);
    const QImage shot = review_test::render(bar, "project-header-long-name");
    ASSERT_FALSE(shot.isNull());
    const QString shown = bar.projectNameLabel()->text();
    EXPECT_NE(shown, longName);
    EXPECT_TRUE(shown.startsWith(QLatin1Char('A')) && shown.endsWith(QLatin1Char('Z'))) << shown.toStdString();
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    for (const QToolButton* b : {bar.shortcutsButton(), bar.userGuideButton()}) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(bar.rect().contains(b->geometry())) << b->accessibleName().toStdString();
    }
    EXPECT_LE(bar.projectNameLabel()->geometry().right(), bar.shortcutsButton()->geometry().left());
}

TEST_F(HeaderBarFixture, ButtonsCarryTheirTextsAndCallTheirActions) {
    openProject("Harbour");
    EXPECT_EQ(bar.titleButton()->text(), QStringLiteral("Quivane Dorvik"));
    EXPECT_EQ(bar.titleButton()->toolTip(), QStringLiteral("Close project and return to Home"));
    EXPECT_EQ(bar.shortcutsButton()->accessibleName(), QStringLiteral("Keyboard shortcuts"));
    EXPECT_EQ(bar.shortcutsButton()->toolTip(), QStringLiteral("Keyboard shortcuts (?)"));
    EXPECT_EQ(bar.userGuideButton()->accessibleName(), QStringLiteral("User Guide"));
    EXPECT_EQ(bar.userGuideButton()->toolTip(), QStringLiteral("Open Quivane Dorvik User Guide (Ctrl+?)"));

    bar.shortcutsButton()->click();
    EXPECT_EQ(shortcutsShown, 1);
    bar.userGuideButton()->click();
    EXPECT_EQ(guidesOpened, 1);
    EXPECT_TRUE(store.project());

    // The title closes the project once the pending autosave has been written.
    const std::string clipId = store.project()->videos.front().id;
    store.apply(clip_edits::setRating(clipId, 3));
    // Without a save still pending, the close below would not show that it waits for one.
    ASSERT_TRUE(rig.saver->pending);
    bar.titleButton()->click();
    // Closing finishes over several turns of the event loop. The loop stops as soon as the project
    // is gone, and after 100 rounds at the latest, so a close that never ends fails the next check
    // instead of hanging.
    for (int i = 0; i < 100 && store.project(); ++i) QApplication::processEvents();
    EXPECT_FALSE(store.project());
    ASSERT_EQ(rig.io->files.count("/projects/harbour.qvdorvik"), 1u);
    // Rating 3 in the written file shows that the last edit was saved and not dropped with the
    // project.
    EXPECT_EQ(rig.io->files.at("/projects/harbour.qvdorvik").videos.find(clipId)->rating, 3);
    EXPECT_FALSE(bar.projectNameLabel()->isVisibleTo(&bar));
}

TEST_F(HeaderBarFixture, TheLargerTextSizeEnlargesLabelsAndIcons) {
    openProject("Harbour");
    const double titleSize = bar.titleButton()->font().pointSizeF();
    const QSize icon = bar.shortcutsButton()->iconSize();
    // The sizes are read again without processing events, so the bar must apply a new scale before
    // setScale returns.
    scaler.setScale(1.5);
    EXPECT_GT(bar.titleButton()->font().pointSizeF(), titleSize);
    EXPECT_GT(bar.shortcutsButton()->iconSize().width(), icon.width());
    EXPECT_GT(bar.userGuideButton()->iconSize().width(), icon.width());
}
