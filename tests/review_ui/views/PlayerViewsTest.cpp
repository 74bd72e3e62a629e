#include "kit/views/Style.h"
#include "platform/media/VideoOutput.h"
#include "review_ui/PlayerControls.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/TransportControls.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace dorvik;
namespace pc = dorvik::player_controls;

namespace {

// An output that tells how many connections listen for its pictures.
class CountingOutput : public VideoOutput {
public:
    int frameListeners() const { return receivers(SIGNAL(frameChanged())); }
};

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage shown(QWidget& widget) {
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of the grab inside `inside` is `colour` and every other one is black.
void expectPictureAt(const QImage& grab, QRect inside, QColor colour, const char* name) {
    int wrong = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            if (grab.pixelColor(x, y) != (inside.contains(x, y) ? colour : QColor(Qt::black))) ++wrong;
    EXPECT_EQ(wrong, 0) << name;
}

// A widget that counts the presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

QToolButton* tool(QWidget& root, const char* name) { return root.findChild<QToolButton*>(name); }

// Clicks through the window, as a user does, so the widget that receives it is found by hit testing.
void clickWindow(QWidget& window, QPoint at) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

}  // namespace

TEST(PlayerView, LetterboxesOnBlack) {
    VideoOutput output;
    PlayerView view(&output);
    view.resize(400, 300);
    view.show();
    const struct {
        const char* name;
        QSize picture;
    } cases[] = {{"16:9, bars top and bottom", {1920, 1080}}, {"9:16, bars at the sides", {1080, 1920}}};
    for (const auto& c : cases) {
        output.present(filled(c.picture, Qt::red));
        const QImage grab = shown(view);
        ASSERT_EQ(grab.size(), view.deviceSize()) << c.name;
        const QRect picture = pc::letterboxRect(c.picture, view.deviceSize());
        // Centred: the bars on either side differ by a pixel at most.
        EXPECT_LE(std::abs(picture.left() - (grab.width() - 1 - picture.right())), 1) << c.name;
        EXPECT_LE(std::abs(picture.top() - (grab.height() - 1 - picture.bottom())), 1) << c.name;
        expectPictureAt(grab, picture, Qt::red, c.name);
    }
    output.present(QImage());
    expectPictureAt(shown(view), {}, Qt::black, "cleared");
}

TEST(PlayerView, PictureAtTheViewsSizeIsDrawnPixelForPixel) {
    VideoOutput output;
    PlayerView view(&output);
    view.resize(160, 90);
    view.show();
    QApplication::processEvents();
    QImage checker(view.deviceSize(), QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x) checker.setPixel(x, y, (x + y) % 2 ? 0xffffffff : 0xff0000ff);
    output.present(checker);
    EXPECT_EQ(shown(view), checker);
}

TEST(PlayerView, ReportsItsSizeInDevicePixels) {
    VideoOutput output;
    PlayerView view(&output);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    const qreal ratio = view.devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
        EXPECT_EQ(ratio, 2.0);
    }
    EXPECT_EQ(output.viewSize(), QSize(qRound(400 * ratio), qRound(300 * ratio)));
    view.resize(320, 180);
    QApplication::processEvents();
    EXPECT_EQ(output.viewSize(), QSize(qRound(320 * ratio), qRound(180 * ratio)));
}

// Two screens over one player: a view that is not on screen never sets the size the pictures are drawn for; one
// shown for a moment while the screens change over does until it hides, and the view still shown counts again.
TEST(PlayerView, TheViewOnScreenDecidesThePictureSize) {
    VideoOutput output;
    QWidget shown;
    shown.resize(400, 300);
    auto* onScreen = new PlayerView(&output, &shown);
    onScreen->setGeometry(0, 0, 380, 220);
    QWidget away;  // never shown: a workspace built and laid out while another one shows
    auto* offScreen = new PlayerView(&output, &away);
    offScreen->setGeometry(0, 0, 100, 10);
    shown.show();
    QApplication::processEvents();
    const QSize screenSize = onScreen->deviceSize();
    EXPECT_EQ(output.viewSize(), screenSize);
    offScreen->resize(90, 12);
    EXPECT_EQ(output.viewSize(), screenSize) << "a hidden view says nothing";

    away.resize(100, 30);
    away.show();  // on screen for a moment, at the size it had before being laid out
    QApplication::processEvents();
    EXPECT_EQ(output.viewSize(), offScreen->deviceSize());
    away.hide();
    EXPECT_EQ(output.viewSize(), screenSize) << "the view still on screen counts again";
    delete onScreen;
    EXPECT_EQ(output.viewSize(), QSize()) << "without a view the source size";
}

TEST(PlayerView, SwapsOutputsAndKeepsTheSameOneUntouched) {
    CountingOutput a, b;
    a.present(filled({64, 36}, Qt::red));
    b.present(filled({64, 36}, Qt::blue));
    PlayerView view(&a);
    view.resize(160, 90);
    view.show();
    const QRect whole(QPoint(0, 0), view.deviceSize());
    expectPictureAt(shown(view), whole, Qt::red, "first output");

    view.setOutput(&a);
    EXPECT_EQ(a.frameListeners(), 1);

    view.setOutput(&b);
    EXPECT_EQ(a.frameListeners(), 0);
    EXPECT_EQ(b.frameListeners(), 1);
    EXPECT_EQ(b.viewSize(), view.deviceSize());
    expectPictureAt(shown(view), whole, Qt::blue, "swapped");
    a.present(filled({64, 36}, Qt::green));
    expectPictureAt(shown(view), whole, Qt::blue, "the old output no longer shows");
    b.present(filled({64, 36}, Qt::yellow));
    expectPictureAt(shown(view), whole, Qt::yellow, "the new output's next picture");

    view.setOutput(nullptr);
    EXPECT_EQ(b.frameListeners(), 0);
    expectPictureAt(shown(view), {}, Qt::black, "no output");
}

TEST(PlayerView, OutputDestroyedLeavesBlack) {
    auto output = std::make_unique<VideoOutput>();
    output->present(filled({64, 36}, Qt::red));
    PlayerView view(output.get());
    view.resize(160, 90);
    view.show();
    output.reset();
    EXPECT_EQ(view.output(), nullptr);
    expectPictureAt(shown(view), {}, Qt::black, "destroyed");
}

TEST(PlayerOverlayButton, ClicksOnlyWhileShownAndOtherwiseReachWhatIsBeneath) {
    TextScaler scaler;
    // The button floats in `host`, over `beneath`, a sibling under it that covers the host.
    PressCounter host;
    host.resize(400, 300);
    auto* beneath = new PressCounter;
    beneath->setParent(&host);
    beneath->setGeometry(host.rect());
    PlayerOverlayButton button(&scaler, &host);
    button.raise();
    int toggles = 0;
    button.setOnToggle([&toggles] { ++toggles; });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(button.geometry().center(), host.rect().center());
    const QPoint centre = button.geometry().center();
    const auto expectCounts = [&](int toggled, int pressedBeneath, int pressedHost, const char* step) {
        EXPECT_EQ(toggles, toggled) << step;
        EXPECT_EQ(beneath->presses, pressedBeneath) << step;
        EXPECT_EQ(host.presses, pressedHost) << step;
    };

    clickWindow(host, centre);
    expectCounts(1, 0, 0, "shown: the button takes the click");

    // Hidden, the button is out of hit testing altogether, so the widget under it gets the click.
    button.setOverlayVisible(false);
    clickWindow(host, centre);
    expectCounts(1, 1, 0, "hidden: the click goes beneath");

    button.setOverlayVisible(true);
    clickWindow(host, centre);
    expectCounts(2, 1, 0, "shown again at once, while it fades in");

    // Outside the disc the press is not the button's and passes to the view it floats in.
    clickWindow(host, button.geometry().topLeft() + QPoint(3, 3));
    expectCounts(2, 1, 1, "the disc's corner");

    host.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(button.geometry().center(), host.rect().center());
}

TEST(PlayerOverlayButton, FadesOutAndShrinksOverAFifthOfASecond) {
    TextScaler scaler;
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    host.setPalette(palette);
    host.resize(200, 200);
    PlayerOverlayButton button(&scaler, &host);
    host.show();
    const QPoint centre = button.geometry().center();
    // The disc's rim, clear of the symbol: grey under black at 0.42.
    const QPoint rim = centre - QPoint(0, pc::kOverlayDiameter / 2 - 4);
    const auto pixelAt = [&host](QPoint logical) {
        const QImage grab = shown(host);
        return grab.pixelColor(logical * grab.devicePixelRatio());
    };
    EXPECT_NEAR(pixelAt(rim).red(), 200 * (1 - pc::kOverlayFillOpacity), 3);

    button.setOverlayVisible(false);
    auto* fade = button.findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), pc::kOverlayFadeMilliseconds);
    fade->pause();
    // Ease in and out: slow at first, half way at half time.
    fade->setCurrentTime(pc::kOverlayFadeMilliseconds / 4);
    EXPECT_NEAR(button.shown(), 1 - 0.129, 0.01);
    fade->setCurrentTime(pc::kOverlayFadeMilliseconds / 2);
    EXPECT_NEAR(button.shown(), 0.5, 0.01);
    fade->setCurrentTime(pc::kOverlayFadeMilliseconds);
    EXPECT_EQ(button.shown(), 0.0);
    EXPECT_EQ(pixelAt(rim), QColor(200, 200, 200));
    EXPECT_EQ(pixelAt(centre), QColor(200, 200, 200));
}

TEST(TransportControls, ButtonsCallTheirActions) {
    TextScaler scaler;
    TransportControls controls(&scaler);
    int toggles = 0, backs = 0, forwards = 0;
    controls.setOnTogglePlay([&] { ++toggles; });
    controls.setOnStepBackward([&] { ++backs; });
    controls.setOnStepForward([&] { ++forwards; });
    controls.show();
    const struct {
        QToolButton* button;
        int expected[3];  // toggles, backs, forwards after the click
    } clicks[] = {
        {tool(controls, "playPause"), {1, 0, 0}},
        {tool(controls, "stepBackward"), {1, 1, 0}},
        {tool(controls, "stepForward"), {1, 1, 1}},
    };
    for (const auto& c : clicks) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(toggles, c.expected[0]) << c.button->objectName().toStdString();
        EXPECT_EQ(backs, c.expected[1]) << c.button->objectName().toStdString();
        EXPECT_EQ(forwards, c.expected[2]) << c.button->objectName().toStdString();
    }
}

TEST(TransportControls, ShowsWhatItWasLastGiven) {
    TextScaler scaler;
    TransportControls controls(&scaler);
    EXPECT_EQ(tool(controls, "stepBackward")->toolTip(), QStringLiteral("Step one frame back (,)"));
    EXPECT_EQ(tool(controls, "stepForward")->toolTip(), QStringLiteral("Step one frame forward (.)"));
    EXPECT_EQ(tool(controls, "playPause")->toolTip(), QStringLiteral("Play (Space)"));
    controls.setPlaying(true);
    EXPECT_EQ(tool(controls, "playPause")->toolTip(), QStringLiteral("Pause (Space)"));
    controls.setPlaying(false);
    EXPECT_EQ(tool(controls, "playPause")->toolTip(), QStringLiteral("Play (Space)"));
    controls.setTimes(59.9, 3725);
    EXPECT_EQ(controls.findChild<QLabel*>("timeReadout")->text(), QStringLiteral("00:00:59  /  01:02:05"));
}
