/*
 * Drives the application's screens as a user would, by clicks and keys on widgets found by object
 * name, and checks the signals, texts, geometry and painted pixels that result. Most tests build a
 * view on the stack, render or show it, act on it, then count emissions through a QSignalSpy. Help
 * views get their file choices from a scripted panel object instead of a dialog. Some tests change
 * state shared by the whole process, namely the application palette, style sheet, window icon and
 * Qt message handler, and put it back at their end so that later tests start clean.
 */
#include "app/FilePanels.h"
#include "app/views/HelpView.h"
#include "app/views/HelpWindow.h"
#include "app/views/HomeView.h"
#include "app/views/KeyboardShortcutsOverlay.h"
#include "app/views/ProjectSetupView.h"
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "app/views/TabTipBanner.h"
#include "app/views/WelcomeCardView.h"
#include "kit/views/WizardHeaderBar.h"
#include "support/Fixtures.h"
#include "support/Rendering.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace dorvik;

namespace {

using test::expectRendered;

// Answers file dialogs without showing one. A help view is built on a reference to it, so a test
// can change the answer between two saves of the same view.
struct NoPanels : FilePanels {
    // The path both single-file choosers return. It starts empty, which a view sees as the user
    // cancelling.
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest&) override { return answer; }
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest&) override { return answer; }
    std::vector<std::filesystem::path> chooseItemsToOpen(OpenPanelItems) override { return {}; }
    bool confirmReplace(const std::filesystem::path&) override { return false; }
};

// Searches the whole tree below root, hidden buttons included, and returns null when no name
// matches. Tests that dereference the result directly rely on the button being there.
QPushButton* button(QWidget& root, const char* name) { return root.findChild<QPushButton*>(name); }

}  // namespace

TEST(Views, WelcomeCardButtonsAndDismissal) {
    QWidget window;
    window.resize(1100, 720);
    view_style::applyDarkPalette(&window);
    auto* card = new WelcomeCardView(true, true, &window);
    expectRendered(window, "welcome-card");
    ASSERT_NE(button(window, "welcomeOpenSample"), nullptr);
    // With a sample on offer, New Project is not the prominent button; the card built further down
    // without a sample has it prominent.
    EXPECT_FALSE(button(window, "welcomeNewProject")->property("prominent").toBool());

    QSignalSpy dismiss(card, &WelcomeCardView::dismissRequested);
    QSignalSpy create(card, &WelcomeCardView::newProjectRequested);
    // Three actions must dismiss: the close button, Skip, and a click on the backdrop. The click
    // on the card and the Return key must add nothing, so the count ends at 3, and no project is
    // requested until its own button is clicked.
    window.findChild<QToolButton*>("closeWelcome")->click();
    button(window, "welcomeSkip")->click();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));          // backdrop
    QTest::mouseClick(card->card(), Qt::LeftButton, {}, QPoint(20, 200));  // the card itself
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(dismiss.count(), 3);
    EXPECT_EQ(create.count(), 0);
    button(window, "welcomeNewProject")->click();
    EXPECT_EQ(create.count(), 1);

    QWidget plain;
    plain.resize(800, 600);
    auto* withoutStart = new WelcomeCardView(false, true, &plain);
    // This window is never shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the button would appear if the card were shown.
    EXPECT_FALSE(button(plain, "welcomeNewProject")->isVisibleTo(withoutStart));
    EXPECT_FALSE(button(plain, "welcomeOpenSample")->isVisibleTo(withoutStart));
    withoutStart->setShowStartButtons(true);
    EXPECT_TRUE(button(plain, "welcomeNewProject")->isVisibleTo(withoutStart));
    QWidget noSample;
    new WelcomeCardView(true, false, &noSample);
    EXPECT_TRUE(button(noSample, "welcomeNewProject")->property("prominent").toBool());
    EXPECT_EQ(button(noSample, "welcomeOpenSample"), nullptr);
}

namespace {
// Qt's message handler is a plain function with no user data, so the list it fills has to be
// reached through a global. It points at a test's local list and must be null again before that
// list is destroyed.
QStringList* capturedWarnings = nullptr;
// Keeps warnings and worse, and drops debug and info messages. Nothing is passed on to the
// previous handler while this one is installed.
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (capturedWarnings && type != QtDebugMsg && type != QtInfoMsg) capturedWarnings->append(message);
}
}  // namespace

TEST(Views, WelcomeCardFadesWithoutPainterWarningsAndDrawsItsShadow) {
    QWidget window;
    window.resize(1100, 720);
    view_style::fillBackground(&window, Qt::white);
    auto* card = new WelcomeCardView(true, true, &window);
    window.show();
    // Lets the first show and its painting finish before the handler goes in, so that only
    // messages from the fades are collected.
    QApplication::processEvents();
    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);

    int finished = 0;
    // The callback counts completed fades: one after the fade in, two after the fade out.
    card->fade(true, [&] { ++finished; });
    auto* fade = card->findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    const QRect surface = card->card()->geometry();
    const QPoint inside(surface.left() + 12, surface.center().y());  // in the card's padding
    // Moves the animation by hand instead of waiting, so the halfway picture does not depend on
    // timing. The fade ends at 150, which makes 75 its middle.
    fade->setCurrentTime(75);
    const QImage halfway = window.grab().toImage();
    const int halfwayGrey = qRed(halfway.pixel(inside));
    EXPECT_GT(halfwayGrey, 60);  // partly faded over the white window: drawn, not yet opaque
    EXPECT_LT(halfwayGrey, 230);
    fade->setCurrentTime(150);
    EXPECT_EQ(finished, 1);
    // The effect used for fading must be gone once the card is fully shown.
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    const QImage shown = window.grab().toImage();
    // 0.13 of 255 is 33.15, hence 33. Red alone is enough to compare because the colour is a grey.
    EXPECT_NEAR(qRed(shown.pixel(inside)), 33, 3);  // the card's grey 0.13
    // Below the card its shadow darkens the backdrop (black 0.55 over white alone is 115).
    const int backdrop = qRed(shown.pixel(5, 5));
    // Black at 0.55 leaves 0.45 of the white: 255 * 0.45 = 114.75, rounded to 115. The corner
    // pixel is far from the card, so its shadow does not count here.
    EXPECT_NEAR(backdrop, 115, 2);
    EXPECT_LT(qRed(shown.pixel(surface.center().x(), surface.bottom() + 8)), backdrop - 10);

    card->fade(false, [&] { ++finished; });
    // The picture is discarded; grabbing forces a paint while the fade out is under way, which is
    // when painter warnings would be raised.
    window.grab();
    // Takes the last animation found, since the one from the fade in may still be a child of the
    // card.
    card->findChildren<QPropertyAnimation*>().constLast()->setCurrentTime(150);
    EXPECT_EQ(finished, 2);
    // The handler and the pointer are both reset before the local list goes out of scope,
    // otherwise a later message would be written to a dead object.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(Views, ShortcutsOverlayRendersAndCloses) {
    QWidget window;
    window.resize(1100, 720);
    view_style::applyDarkPalette(&window);
    TextScaler scaler(1.12);
    auto* overlay = new KeyboardShortcutsOverlay(&scaler, &window);
    expectRendered(window, "shortcuts-overlay");
    QSignalSpy dismiss(overlay, &KeyboardShortcutsOverlay::dismissRequested);
    auto* close = window.findChild<QToolButton*>("closeShortcuts");
    EXPECT_EQ(close->accessibleName(), "Close shortcuts");
    close->click();
    // A point near the corner lies outside the panel, so this click dismisses as the close button
    // did, giving two in all.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(dismiss.count(), 2);
    bool sawUpperTitle = false;
    // Compares the label's own text, so the capitals must be in the string itself and not just
    // come from a font setting.
    for (auto* l : window.findChildren<QLabel*>()) sawUpperTitle |= l->text() == "RATE & FLAG";
    EXPECT_TRUE(sawUpperTitle);
}

// Each pass destroys ten labels with their parent, 2000 in total, while one widget lives on. The
// scaler may still hold a few dead entries, but their number must not grow with the screens
// opened.
TEST(Views, TheTextScalerForgetsTheWidgetsOfScreensThatAreGone) {
    TextScaler scaler(1.12);
    QWidget kept;
    scaler.apply(&kept, 13);
    for (int screen = 0; screen < 200; ++screen) {
        QWidget shown;
        for (int i = 0; i < 10; ++i) scaler.apply(new QLabel(&shown), 11);
    }
    EXPECT_LE(scaler.trackedCount(), 32u);
    scaler.setScale(1.28);
    // Changing the scale leaves just the surviving widget tracked, and that widget must have
    // received the font for the new scale.
    EXPECT_EQ(scaler.trackedCount(), 1u);
    EXPECT_EQ(kept.font(), scaler.font(13));
}

TEST(Views, ShortcutKeyCapsShowTheirWholeName) {
    QWidget window;
    window.resize(1100, 900);
    TextScaler scaler(1.28);
    new KeyboardShortcutsOverlay(&scaler, &window);
    window.show();
    // Sizes are only meaningful after the layout has run, so pending events are handled before the
    // caps are measured.
    QApplication::processEvents();
    QStringList shown;
    for (auto* cap : window.findChildren<QLabel*>("keyCap")) {
        shown << cap->text();
        // A label narrower than its size hint would cut its text. The large scale of 1.28 makes a
        // cap with a fixed size fail here.
        EXPECT_GE(cap->width(), cap->sizeHint().width()) << cap->text().toStdString();
        EXPECT_GE(cap->height(), cap->sizeHint().height()) << cap->text().toStdString();
    }
    // Also proves that the loop found caps at all; with none, its checks would pass without
    // testing anything.
    EXPECT_TRUE(shown.contains("Shift+Ctrl+Z"));
}

TEST(Views, HomeScreenEmptyStateRowsAndRemove) {
    TextScaler scaler(1.12);
    HomeView home(&scaler, std::nullopt);
    view_style::applyDarkPalette(&home);
    home.resize(1100, 720);
    home.setShowSampleButton(false);
    home.setRecentProjects({});
    expectRendered(home, "home-empty");
    // The view was built without a version, so a dash takes the number's place.
    EXPECT_EQ(home.findChild<QLabel*>("versionLine")->text(), "v—");
    EXPECT_TRUE(home.findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_FALSE(button(home, "openSample")->isVisible());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    home.setRecentProjects({{"A", "Beach Day", "/footage/Beach Day/Beach Day.qvdorvik", now.addSecs(-7200), 1},
                            {"B", "Interview", "/footage/Interview.qvdorvik", now.addDays(-3), 42}});
    expectRendered(home, "home-recents");
    EXPECT_FALSE(home.findChild<QWidget*>("emptyState")->isVisible());
    QSignalSpy open(&home, &HomeView::openRecentRequested);
    QSignalSpy remove(&home, &HomeView::removeRecentRequested);
    auto rows = home.findChildren<QWidget*>("recentRow");
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), "/footage/Beach Day/Beach Day.qvdorvik");
    rows[1]->findChild<QToolButton*>("removeRecent")->click();
    // The remove button sits inside a clickable row. The count of opens must stay at 1, or
    // removing a project would open it as well.
    EXPECT_EQ(open.count(), 1);
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(remove.at(0).at(0).toString(), "/footage/Interview.qvdorvik");
}

TEST(Views, NewProjectFormFollowsItsRules) {
    TextScaler scaler(1.12);
    ProjectSetupView view(&scaler);
    view_style::applyDarkPalette(&view);
    view.resize(1100, 720);
    expectRendered(view, "new-project-form");
    QPushButton* create = button(view, "createProject");
    EXPECT_FALSE(create->isEnabled());
    // While the name field is empty, the preview uses MyProject as an example name.
    EXPECT_TRUE(view.findChild<QLabel*>("layoutPreview")->text().startsWith("<parent>/MyProject/\n"));
    QSignalSpy created(&view, &ProjectSetupView::createRequested);
    QSignalSpy dismissed(&view, &ProjectSetupView::dismissRequested);
    auto* name = view.findChild<QLineEdit*>("projectName");
    // Once the leading spaces are ignored the name starts with a dot, which the form refuses.
    // Return must respect that too, not just the disabled button.
    name->setText("  .hidden");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(created.count(), 0);
    name->setText("  Summer Shoot ");
    EXPECT_TRUE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(created.count(), 1);
    view.findChild<QAbstractButton*>("createProjectFolder")->click();
    // The surrounding spaces are gone from the name, and switching off the project folder turns
    // the preview from a folder tree into a single file directly under the parent.
    EXPECT_EQ(view.findChild<QLabel*>("layoutPreview")->text(), "<parent>/Summer Shoot.qvdorvik");
    // While a project is being created the button is disabled, yet Escape still asks to dismiss
    // the form.
    view.setCreating(true);
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST(Views, EscAndEnterInTheShootDatePopupStayInThePopup) {
    TextScaler scaler(1.0);
    ProjectSetupView view(&scaler);
    view.resize(1100, 720);
    view.show();
    QApplication::processEvents();
    auto* name = view.findChild<QLineEdit*>("projectName");
    name->setText("Summer Shoot");
    view.findChild<QAbstractButton*>("includeShootDate")->click();
    auto* date = view.findChild<QDateEdit*>("shootDate");
    QSignalSpy dismissed(&view, &ProjectSetupView::dismissRequested);
    QSignalSpy created(&view, &ProjectSetupView::createRequested);
    // Six pixels in from the right edge, halfway down, where the arrow that opens the calendar is
    // drawn.
    const QPoint arrow(date->width() - 6, date->height() / 2);

    // Each key closes the popup, so every pass opens it afresh. The assertion that a popup exists
    // keeps the later checks from passing on a calendar that never opened.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::mouseClick(date, Qt::LeftButton, {}, arrow);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Real key presses go to the focused widget inside the popup; the popup itself is used
        // when nothing in it has focus.
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, key);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
        EXPECT_EQ(dismissed.count(), 0) << key;
        EXPECT_EQ(created.count(), 0) << key;
    }
    EXPECT_EQ(name->text(), "Summer Shoot");
    // With the popup closed the form's own keys work again.
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST(Views, ApplicationStyleReachesEveryTopLevelWindow) {
    // The style is applied to the application object that all tests in the process share, so the
    // old palette and sheet are saved here and restored at the end.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    view_style::applyApplicationStyle(*qApp);
    const QColor window = view_style::darkPalette().color(QPalette::Window);
    QMenu menu;
    menu.addAction("Open Project…");
    menu.addAction("Save Project")->setEnabled(false);
    QMessageBox box(QMessageBox::Warning, "Project error", "Something failed.");
    QCalendarWidget calendar;
    QScrollBar bar;
    QDialog dialog;
    // None of these windows has a parent, so they can take the dark colours only from the
    // application, not from a styled screen.
    for (QWidget* w : std::initializer_list<QWidget*>{&menu, &box, &calendar, &bar, &dialog})
        EXPECT_EQ(w->palette().color(QPalette::Window), window) << w->metaObject()->className();
    EXPECT_LT(calendar.palette().color(QPalette::Base).lightness(), 60);
    // Disabled items must read as disabled.
    EXPECT_NE(menu.palette().color(QPalette::Disabled, QPalette::Text),
              menu.palette().color(QPalette::Active, QPalette::Text));
    menu.adjustSize();
    const QImage drawn = menu.grab().toImage();
    // Samples the middle of the menu's bottom edge, clear of the item texts, to show that the dark
    // background is really painted and not just set in the palette.
    EXPECT_LT(QColor(drawn.pixel(drawn.width() / 2, drawn.height() - 3)).lightness(), 60);
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    const QIcon icon = QApplication::windowIcon();
    EXPECT_FALSE(icon.pixmap(64, 64).isNull());
    if (const char* dir = getenv("DORVIK_SCREENSHOTS")) icon.pixmap(256, 256).save(QString::fromUtf8(dir) + "/icon.png");

    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
    QApplication::setWindowIcon(QIcon());
}

// Radio buttons read like the checkboxes: the chosen one filled with the accent around a dark dot, the
// other an accent ring with nothing inside.
TEST(Views, RadioButtonsTakeTheAccentLikeCheckboxes) {
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    view_style::applyApplicationStyle(*qApp);
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* chosen = new QRadioButton("Copy to project folder", &holder);
    auto* other = new QRadioButton("Use files in place", &holder);
    column->addWidget(other);
    column->addWidget(chosen);
    chosen->setChecked(true);
    holder.adjustSize();
    const QImage drawn = holder.grab().toImage();
    const QColor accent = style::appAccentColor();
    // Adds up the differences of the three channels and accepts less than 60, which leaves room
    // for smoothing at the edges.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    for (QRadioButton* button : {chosen, other}) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The style gives the indicator's rectangle in the button's coordinates. The picture is of
        // the holder, so the button's position is added.
        const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
                                    .translated(button->pos());
        const QPoint centre = indicator.center();
        // For an indicator 18 wide, r is 9 and the sample is taken 9 / 2 + 1 = 5 pixels right of
        // the centre.
        const int r = indicator.width() / 2;
        // Between the dot and the ring.
        const QColor fill = drawn.pixelColor(centre + QPoint(r / 2 + 1, 0));
        // Checks both ways at once: the chosen button must show the accent there and the other
        // must not.
        EXPECT_EQ(near(fill, accent), button == chosen) << fill.name().toStdString();
        if (button == chosen) {
            EXPECT_LT(drawn.pixelColor(centre).lightness(), 60) << "the dot";
        }
    }
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

TEST(Views, HelpWindowShowsTheGuideSearchesAndSaves) {
    NoPanels panels;
    HelpView help(panels);
    view_style::applyDarkPalette(&help);
    help.resize(820, 700);
    ASSERT_FALSE(help.loadError().has_value());
    ASSERT_FALSE(help.chunks().empty());
    expectRendered(help, "help-window");
    help.setSearchQuery("project");
    EXPECT_FALSE(help.search().matches().empty());
    EXPECT_TRUE(help.findChild<QLabel*>("matchCounter")->text().startsWith("1 of "));
    expectRendered(help, "help-window-search");
    help.clearSearch();
    EXPECT_FALSE(help.findChild<QLabel*>("matchCounter")->isVisible());

    test::TempDir dir;
    panels.answer = dir / "guide.md";
    help.saveAsMarkdown();
    EXPECT_TRUE(std::filesystem::exists(dir / "guide.md"));
    panels.answer = dir / "guide.pdf";
    help.saveAsPdf();
    // file_size throws if the file does not exist, and the lower bound rules out an empty or
    // barely started document.
    EXPECT_TRUE(std::filesystem::file_size(dir / "guide.pdf") > 1000);

    HelpView broken(panels, nullptr, ":/Missing.md");
    broken.show();
    // The message names the guide by its usual file name, not by the path this view was given.
    EXPECT_EQ(broken.findChild<QLabel*>("loadError")->text(), "UserGuide.md not found in bundle.");
    EXPECT_FALSE(broken.findChild<QWidget*>("helpToolbar")->isVisible());
}

TEST(Views, HelpWindowShowsWhyASaveFailedAndStaysQuietOnCancel) {
    NoPanels panels;
    HelpView help(panels);
    QStringList shown;
    // Replaces the way errors are shown, so messages are collected and no dialog blocks the test.
    help.showSaveError = [&](const QString& message) { shown << message; };
    help.saveAsPdf();  // cancelled
    help.saveAsMarkdown();
    EXPECT_TRUE(shown.isEmpty());
    test::TempDir dir;
    // The parent folder does not exist, so both saves fail to write. Each must report exactly
    // once, and neither may create the folder.
    panels.answer = dir / "missing-folder" / "guide.pdf";
    help.saveAsPdf();
    panels.answer = dir / "missing-folder" / "guide.md";
    help.saveAsMarkdown();
    ASSERT_EQ(shown.size(), 2);
    for (const QString& message : shown) EXPECT_TRUE(message.startsWith("The User Guide could not be saved: ")) << message.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

// The centred column (the load-error message, the loading indicator) follows the scroll area's
// viewport, which is laid out after the view itself is sized.
TEST(Views, HelpColumnFollowsTheViewportWidth) {
    NoPanels panels;
    test::TempDir dir;
    test::writeFile(dir / "fence-only.md", "```");  // parses to no blocks: loading forever
    HelpView broken(panels, nullptr, ":/Missing.md");
    HelpView loading(panels, nullptr, QString::fromStdString((dir / "fence-only.md").string()));
    ASSERT_TRUE(loading.chunks().empty());
    for (const int width : {820, 1300}) {
        for (HelpView* view : {&broken, &loading}) {
            view->resize(width, 700);
            view->show();
            QApplication::processEvents();
        }
        const QWidget* viewport = broken.findChild<QTextBrowser*>("guideText")->viewport();
        // The column is at most 760 wide with margins of at least 48. A viewport of 820 gives (820
        // - 760) / 2 = 30, raised to 48, so the column is 724; one of 1300 gives margins of 270
        // and the full 760.
        const int side = std::max(48, (viewport->width() - 760) / 2);
        const QLabel* message = broken.findChild<QLabel*>("loadError");
        EXPECT_EQ(message->x(), side) << width;
        EXPECT_EQ(message->width(), viewport->width() - 2 * side) << width;
        // The message wraps, so its height has to fit the lines needed at this width or the end
        // would be cut off.
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << width;
        expectRendered(broken, "help-load-error");
        // The label's geometry is relative to its parent, while grab expects the view's
        // coordinates, hence the mapping.
        const QImage text = broken.grab(message->geometry().translated(message->parentWidget()->mapTo(&broken, QPoint()))).toImage();
        bool red = false;
        for (int y = 0; y < text.height() && !red; ++y)
            for (int x = 0; x < text.width() && !red; ++x) {
                const QColor c = text.pixelColor(x, y);
                // One clearly red pixel is enough, as smoothed letter edges blend with the
                // background; the scan stops at the first.
                red = c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        EXPECT_TRUE(red) << "the message is shown in red";

        const QWidget* indicator = loading.findChild<QWidget*>("loadingIndicator");
        const QWidget* loadingViewport = loading.findChild<QTextBrowser*>("guideText")->viewport();
        ASSERT_TRUE(indicator->isVisible());
        // Both centres are mapped into the view before comparing. One pixel of tolerance covers
        // rounding when a width is even and the other odd.
        EXPECT_NEAR(indicator->mapTo(&loading, indicator->rect().center()).x(),
                    loadingViewport->mapTo(&loading, loadingViewport->rect().center()).x(), 1)
            << width;
    }
}

TEST(Views, HelpWindowOpensWithoutFocusingTheSearchField) {
    NoPanels panels;
    HelpWindow window(panels);
    window.show();
    window.activateWindow();
    // Without an active window there is no focus widget, and the check that the search field lacks
    // focus would pass without meaning anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* field = window.findChild<QLineEdit*>("helpSearch");
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), window.findChild<QTextBrowser*>("guideText"));
}

TEST(Views, TipBannerAndWizardHeader) {
    TextScaler scaler(1.0);
    TabTipBanner banner(DorvikMode::review, &scaler);
    banner.resize(900, 40);
    expectRendered(banner, "tip-banner");
    EXPECT_EQ(banner.findChild<QToolButton*>("dismissTip")->toolTip(), "Dismiss this tip");
    QSignalSpy dismissed(&banner, &TabTipBanner::dismissRequested);
    banner.findChild<QToolButton*>("dismissTip")->click();
    EXPECT_EQ(dismissed.count(), 1);

    WizardHeaderBar bar("Import Footage", &scaler);
    bar.resize(900, 38);
    bar.show();
    EXPECT_FALSE(button(bar, "projectCrumb")->isVisible());
    bar.setProjectName(QString("Beach Day"));
    EXPECT_TRUE(button(bar, "projectCrumb")->isVisible());
    // The tooltip is built from the bar's title, put in lower case.
    EXPECT_EQ(button(bar, "projectCrumb")->toolTip(), "Dismiss import footage and return to the project");
    QSignalSpy back(&bar, &WizardHeaderBar::backRequested);
    QSignalSpy close(&bar, &WizardHeaderBar::closeProjectRequested);
    button(bar, "projectCrumb")->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(close.count(), 0);
    button(bar, "homeCrumb")->click();
    // Home sends both signals, back and close project, whereas the project crumb sends back alone.
    // That is why back reaches 2 while close reaches 1.
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(close.count(), 1);
}
