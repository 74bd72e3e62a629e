// Plays a graded clip in a real window built from the player widgets, the way the review workspace wires them,
// and checks that what the window shows is the graded picture. With DORVIK_SCREENSHOTS=<folder> it saves the
// window (under a real display server the screen's own pixels) for a person to look at.
#include "kit/views/Style.h"
#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "platform/Settings.h"
#include "platform/media/VideoOutput.h"
#include "review_ui/PlayerControls.h"
#include "review/PlayerEngine.h"
#include "review_ui/views/PlayerOverlayButton.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/TransportControls.h"
#include "store/AppPreferences.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/Rendering.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A warm 17-point cube: red lifted, blue lowered.
void writeWarmCube(const fs::path& file) {
    std::string text = "LUT_3D_SIZE 17\n";
    for (int b = 0; b < 17; ++b)
        for (int g = 0; g < 17; ++g)
            for (int r = 0; r < 17; ++r)
                text += std::to_string(0.1 + 0.9 * r / 16.0) + " " + std::to_string(0.9 * g / 16.0) + " " +
                        std::to_string(0.75 * b / 16.0) + "\n";
    writeFile(file, text);
}

void save(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QPixmap shot = QGuiApplication::platformName() == "xcb"
                       ? window.screen()->grabWindow(window.winId())
                       : window.grab();
    shot.save(folder + "/" + name + ".png");
}

TEST(PlaybackWindow, PlaysTheGradedPictureAndPausesOnIt) {
    TempDir dir;
    const fs::path clip = dir / "clip.mp4";
    // A flat, pale picture like a camera's log recording, which the grade's log transform brings back.
    generateMedia(clip, {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=3", "-vf",
                         "eq=contrast=0.55:brightness=0.12:saturation=0.5", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                         "-g", "50"});
    writeWarmCube(dir / "warm.cube");
    WorkerPool pool{2};
    const fs::path cube = dir / "warm.cube";
    ColorRenderService colors{pool, [cube](const std::string& id) {
                                  return id == "warm" ? std::optional<fs::path>(cube) : std::nullopt;
                              }};
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences preferences(settings);

    ColorAdjustment grade;
    grade.enabled = true;
    grade.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    grade.lutId = "warm";
    grade.lutIntensity = 0.8;
    grade.contrast = 0.15;
    grade.saturation = 0.2;

    MediaPlayer::Options silent;
    silent.audioOutput = false;
    PlayerEngine engine(silent);
    auto composition = await(PlayerEngine::makePreviewComposition(clip, grade, {}, preferences, colors));
    ASSERT_TRUE(composition);
    await(engine.load(clip, composition));
    ASSERT_TRUE(engine.isReady());

    // The review workspace's arrangement: the picture with its overlay button, the transport row below.
    TextScaler scaler;
    QWidget window;
    window.setWindowTitle("Quivane Dorvik");
    view_style::applyDarkPalette(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new PlayerView(engine.player().videoOutput(), &window);
    auto* overlay = new PlayerOverlayButton(&scaler, view);
    auto* transport = new TransportControls(&scaler, &window);
    layout->addWidget(view, 1);
    layout->addWidget(transport);
    const auto togglePlay = [&engine] { engine.player().setRate(engine.rate() != 0 ? 0.f : 1.f); };
    overlay->setOnToggle(togglePlay);
    transport->setOnTogglePlay(togglePlay);
    transport->setOnStepBackward([&engine] { engine.stepFrames(-1); });
    transport->setOnStepForward([&engine] { engine.stepFrames(1); });
    const auto refresh = [&] {
        overlay->setPlaying(engine.rate() != 0);
        overlay->setOverlayVisible(engine.rate() == 0);
        transport->setPlaying(engine.rate() != 0);
        transport->setTimes(engine.currentTime().seconds(), engine.duration().seconds());
    };
    QObject::connect(&engine, &PlayerEngine::rateChanged, refresh);
    QObject::connect(&engine, &PlayerEngine::currentTimeChanged, refresh);
    refresh();
    window.resize(960, 600);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !engine.player().videoOutput()->frame().isNull(); }));

    togglePlay();
    ASSERT_TRUE(waitUntil([&] { return engine.currentTime().seconds() > 1.2; })) << "playback did not advance";
    save(window, "playback-playing");
    togglePlay();
    ASSERT_TRUE(waitUntil([&] { return engine.rate() == 0; }));
    EXPECT_GT(engine.player().statistics().framesShown, 2) << "playback showed no pictures";
    // Park on one frame and let the pictures still in flight arrive.
    int pictures = 0;
    QObject::connect(engine.player().videoOutput(), &VideoOutput::frameChanged, [&pictures] { ++pictures; });
    engine.seek(1.0);
    // Under load, pictures decoded while playing may still arrive after the seek: wait for the sought picture
    // itself to be on screen (the player knows its frame steps only then) before letting the rest settle.
    ASSERT_TRUE(waitUntil([&] {
        return engine.currentTime() == MediaTime(600, 600) && pictures > 0 && engine.player().frameSteps().has_value();
    }));
    const auto settle = [&] {
        for (int seen = -1; seen != pictures;) {
            seen = pictures;
            QDeadlineTimer quiet(400);
            while (!quiet.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    settle();
    save(window, "playback-paused-graded");

    // The picture on screen is the ungraded picture at the view's size, graded.
    const QImage graded = engine.player().videoOutput()->frame().convertToFormat(QImage::Format_RGBA8888);
    engine.player().setVideoComposition(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return engine.player().videoOutput()->frame().cacheKey() != graded.cacheKey(); }))
        << "the paused picture was not drawn again without its grade";
    settle();
    QImage expected = engine.player().videoOutput()->frame().convertToFormat(QImage::Format_RGBA8888);
    save(window, "playback-paused-ungraded");
    ASSERT_EQ(expected.size(), graded.size());
    PixelBuffer pixels{expected.bits(), expected.width(), expected.height(), expected.bytesPerLine(), PixelFormat::rgba8};
    ASSERT_TRUE(colors.apply(pixels, grade));
    if (!qEnvironmentVariable("DORVIK_SCREENSHOTS").isEmpty()) {
        graded.save(qEnvironmentVariable("DORVIK_SCREENSHOTS") + "/frame-graded.png");
        expected.save(qEnvironmentVariable("DORVIK_SCREENSHOTS") + "/frame-expected.png");
    }
    EXPECT_GT(meanDifference(engine.player().videoOutput()->frame().convertToFormat(QImage::Format_RGBA8888), graded), 8.0);
    EXPECT_LT(meanDifference(expected, graded), 2.0);
    const QRect picture = player_controls::letterboxRect(graded.size(), view->size() * view->devicePixelRatioF());
    EXPECT_GT(picture.width(), 0);
}

}  // namespace
