// The transcript workspace through the project window: its tab, its keys, the transcript following a
// playing clip and the search, on a clip generated with the ffmpeg command and a sidecar written beside the
// project.
#include "WorkspaceFixture.h"

#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/VideoOutput.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "review_ui/PlayerControls.h"
#include "review_ui/views/PlayerView.h"
#include "review_ui/views/TransportControls.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/ClipEdits.h"
#include "support/Fixtures.h"
#include "support/Rendering.h"
#include "app/TextSizePreset.h"
#include "kit/views/ElidedLabel.h"
#include "transcript_ui/views/TranscriptModeView.h"
#include "transcript_ui/views/TranscriptTextView.h"
#include "transcript_ui/views/TranscriptTransportView.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using workspace_test::WindowRig;

// One timed cue per second of speech: "word0 the word1 …" with a cue every three words.
Transcript spokenTranscript(const std::string& videoId, double seconds) {
    Transcript t;
    t.videoId = videoId;
    t.engine = "test";
    t.language = "en";
    t.modelVersion = "fast";
    const std::vector<std::string> words = {"So", "the", "boat", "leaves", "at", "dawn", "and", "the", "crew",
                                            "waits", "on", "the", "quay", "until", "the", "fog", "lifts", "again"};
    const double step = seconds / double(words.size());
    for (std::size_t i = 0; i < words.size(); i += 3) {
        TranscriptCue cue;
        cue.id = "cue" + std::to_string(i / 3);
        for (std::size_t j = i; j < std::min(i + 3, words.size()); ++j)
            cue.wordTimings.push_back({words[j], double(j) * step, double(j + 1) * step, std::nullopt});
        cue.startSeconds = cue.wordTimings.front().startSeconds;
        cue.endSeconds = cue.wordTimings.back().endSeconds;
        for (const WordTiming& w : cue.wordTimings) cue.text += (cue.text.empty() ? "" : " ") + w.word;
        cue.speakerId = i < 9 ? "speaker_1" : "speaker_2";
        t.cues.push_back(cue);
    }
    t.speakers = std::vector<TranscriptSpeaker>{{"speaker_1", "Anna", std::string("speaker.cyan")},
                                                {"speaker_2", "Ben", std::string("speaker.rose")}};
    return t;
}

struct TranscriptRig {
    WindowRig w{4};
    TranscriptRig() {
        // clip0 plays a generated clip and has a transcript.
        const std::filesystem::path media = w.dir / "speech.mp4";
        test::generateTestClip(media, 6.0);
        Project p = *w.rig.store.project();
        VideoItem clip = p.videos[0];
        clip.sourcePath = media.string();
        clip.fileName = "speech.mp4";
        clip.durationSeconds = 6.0;
        clip.hasSpeech = true;
        p.videos.set(0, clip);
        w.rig.store.setProject(p);
        TranscriptSidecarStore::save(spokenTranscript(clip.id, 6.0), *w.rig.store.project());
        w.window->state().reviewState().setSelectedVideoId(clip.id);
        w.show();
    }
    ProjectWorkspaceWindow& window() { return *w.window; }
    TranscriptModeView* screen() { return window().transcriptWorkspace(); }
    void enter() {
        window().modeBar()->tab(DorvikMode::transcript)->click();
        QApplication::processEvents();
    }
    bool waitFor(const std::function<bool()>& done, int ms = 8000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            QTest::qWait(10);
        }
        return done();
    }
};

TEST(TranscriptWorkspace, TheTabEntersAFreshScreenAndLeavingDiscardsIt) {
    TranscriptRig r;
    QAbstractButton* tab = r.window().modeBar()->tab(DorvikMode::transcript);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(r.screen(), nullptr);
    r.enter();
    EXPECT_EQ(r.window().state().reviewState().dorvikMode(), DorvikMode::transcript);
    ASSERT_NE(r.screen(), nullptr);
    EXPECT_TRUE(r.screen()->isVisible());
    EXPECT_FALSE(r.window().reviewWorkspace()->isVisible());
    EXPECT_FALSE(r.screen()->showsPlaceholder());
    EXPECT_EQ(r.screen()->textView()->layout().text().left(11), QStringLiteral("So the boat"));
    EXPECT_EQ(r.screen()->findChild<QLabel*>(QStringLiteral("transcriptClipInfo"))->text(),
              QStringLiteral("6 cues \u00b7 fast \u00b7 en"));

    r.screen()->model().setSearchQuery(QStringLiteral("the"));
    r.window().modeBar()->tab(DorvikMode::review)->click();
    QApplication::processEvents();
    EXPECT_EQ(r.screen(), nullptr);
    EXPECT_TRUE(r.window().reviewWorkspace()->isVisible());
    r.enter();
    ASSERT_NE(r.screen(), nullptr);
    EXPECT_TRUE(r.screen()->model().searchQuery().isEmpty()) << "the screen's state starts afresh";
}

TEST(TranscriptWorkspace, ThePickerMenuIsBuiltAgainOnlyWhenTheSpeechClipsChange) {
    TranscriptRig r;
    r.enter();
    ASSERT_NE(r.screen(), nullptr);
    QMenu* menu = r.screen()->findChild<QToolButton*>(QStringLiteral("transcriptClipPicker"))->menu();
    ASSERT_EQ(menu->actions().size(), 2);  // clip0 and clip3
    const QPointer<QAction> first = menu->actions()[0];
    const QPointer<QAction> second = menu->actions()[1];
    EXPECT_TRUE(first->isChecked());

    // Choosing a clip and an edit that leaves the speech clips as they are move the check mark only.
    second->trigger();
    QApplication::processEvents();
    EXPECT_EQ(r.window().state().reviewState().selectedVideoId(), std::optional<std::string>("clip3"));
    r.w.rig.store.apply(clip_edits::setRating("clip3", 5));
    ASSERT_TRUE(first && second) << "the menu was built again";
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());

    r.w.rig.store.apply(clip_edits::toggleSpeechMark("clip1"));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text(), QString::fromStdString(r.w.rig.store.project()->videos[1].fileName));
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_EQ(r.window().state().reviewState().selectedVideoId(), std::optional<std::string>("clip0"));
}

TEST(TranscriptWorkspace, ALongPickerMenuIsBuiltInSlicesAndCompleteWhenItShows) {
    WindowRig w{700};  // every third clip has speech: 234 entries
    const std::string last = w.rig.store.project()->videos[699].id;
    w.window->state().reviewState().setSelectedVideoId(last);
    w.show();
    w.window->modeBar()->tab(DorvikMode::transcript)->click();
    QMenu* menu =
        w.window->transcriptWorkspace()->findChild<QToolButton*>(QStringLiteral("transcriptClipPicker"))->menu();
    const qsizetype first = menu->actions().size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 234) << "the whole menu was built while the screen opened";

    // Opening the menu finishes it, with the focused clip's entry checked although it came last.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 234);
    EXPECT_TRUE(menu->actions().back()->isChecked());
    EXPECT_EQ(menu->actions().back()->data().toString().toStdString(), last);
    const QList<QAction*> actions = menu->actions();
    const auto checked = std::count_if(actions.begin(), actions.end(), [](const QAction* a) { return a->isChecked(); });
    EXPECT_EQ(checked, 1);

    // A change to the speech clips starts again from an empty menu, which the event loop then completes.
    w.rig.store.apply(clip_edits::toggleSpeechMark(w.rig.store.project()->videos[1].id));
    EXPECT_LT(menu->actions().size(), 235);
    for (int i = 0; i < 50 && menu->actions().size() < 235; ++i) QApplication::processEvents();
    EXPECT_EQ(menu->actions().size(), 235);
    EXPECT_TRUE(menu->actions().back()->isChecked());
}

TEST(TranscriptWorkspace, ReviewShowsTheClipChosenElsewhereWhenItComesBack) {
    WindowRig w{60};
    w.show();
    QListView* list = w.window->reviewWorkspace()->clipList()->list();
    w.window->modeBar()->tab(DorvikMode::transcript)->click();
    QApplication::processEvents();
    const std::string last = w.rig.store.project()->videos[57].id;  // a speech clip far down the list
    w.window->state().reviewState().setSelectedVideoId(last);
    w.window->modeBar()->tab(DorvikMode::review)->click();
    QApplication::processEvents();
    const auto row = w.window->state().currentRowIndex();
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(int(*row), 0))))
        << "the chosen clip's row is out of sight";
}

TEST(TranscriptWorkspace, KeysOfTheReviewTableActAndCtrlFFocusesTheSearch) {
    TranscriptRig r;
    r.enter();
    TranscriptModeView* screen = r.screen();
    ASSERT_NE(screen, nullptr);
    // A rating key reaches the window's key handler from the transcript screen.
    QTest::keyClick(r.window().content(), Qt::Key_3);
    EXPECT_EQ(r.w.rig.store.project()->videos[0].rating, 3);

    // Ctrl+F puts the cursor into the search field; typing searches; Enter steps on and wraps around.
    screen->textView()->setFocus();
    QTest::keyClick(screen->textView(), Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(screen->searchField()->hasFocus());
    QTest::keyClicks(screen->searchField(), QStringLiteral("the"));
    auto* counter = screen->findChild<QLabel*>(QStringLiteral("transcriptSearchCounter"));
    EXPECT_EQ(counter->text(), QStringLiteral("1 / 4"));
    for (const char* expected : {"2 / 4", "3 / 4", "4 / 4", "1 / 4"}) {
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        EXPECT_EQ(counter->text(), QString::fromUtf8(expected));
    }
    QTest::keyClick(screen->searchField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(counter->text(), QStringLiteral("4 / 4"));
    // Matches are highlighted in the text: the active one in its own colour.
    EXPECT_FALSE(screen->textView()->backgroundRuns().empty());
    // Typing in the search field never reaches the window's keys.
    QTest::keyClick(screen->searchField(), Qt::Key_5);
    EXPECT_EQ(r.w.rig.store.project()->videos[0].rating, 3);
    // Esc in the field clears the search.
    QTest::keyClick(screen->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(screen->model().searchQuery().isEmpty());
    EXPECT_TRUE(screen->textView()->backgroundRuns().empty() || screen->model().searchMatches().empty());
}

TEST(TranscriptWorkspace, TheTextFollowsAPlayingClipWithASearchActive) {
    TranscriptRig r;
    r.enter();
    TranscriptModeView* screen = r.screen();
    ASSERT_NE(screen, nullptr);
    PlayerEngine& engine = r.window().state().engine();
    ASSERT_TRUE(r.waitFor([&] { return engine.isReady(); }));
    screen->model().setSearchQuery(QStringLiteral("the"));
    engine.seek(0);
    engine.player().setRate(1.0f);
    ASSERT_TRUE(r.waitFor([&] { return engine.currentTime().seconds() > 2.2; }));
    engine.player().setRate(0.0f);
    QApplication::processEvents();
    const TranscriptTextLayout& layout = screen->textView()->layout();
    const auto cue = layout.cueIndexAtTime(engine.currentTime().seconds());
    ASSERT_TRUE(cue);
    EXPECT_EQ(layout.activeCueId(), layout.cues()[std::size_t(*cue)].id) << "the active cue follows the player";
    ASSERT_TRUE(layout.activeWordRange());
    // The active word carries its colours in the overlay.
    const auto& backgrounds = screen->textView()->backgroundRuns();
    const auto word = backgrounds.find(layout.activeWordRange()->location);
    ASSERT_NE(word, backgrounds.end());
    EXPECT_EQ(word->second.color, TranscriptTextLayout::activeWordBackground());
    r.w.shot("transcript-following");
    r.window().resize(1920, 1080);  // the whole screen, as maximised
    QApplication::processEvents();
    r.w.shot("transcript-following-maximised");
}

// At the size the application opens at, at each text size the View menu offers, with three speakers and a subclip
// being edited (its row, its "Exit subclip" and the clock beside the steps all showing).
TEST(TranscriptWorkspace, NamesAndNumbersStayWholeAtEveryTextSize) {
    TranscriptRig r;
    Project p = *r.w.rig.store.project();
    VideoItem clip = p.videos[0];
    Subclip subclip;
    subclip.id = "clip0-edited";
    subclip.sourceVideoId = clip.id;
    subclip.creationIndex = 9;
    subclip.inSeconds = 1.25;
    subclip.outSeconds = 4.75;
    clip.subclips.push_back(subclip);
    p.videos.set(0, clip);
    r.w.rig.store.setProject(p);
    Transcript transcript = spokenTranscript(clip.id, 6.0);
    transcript.cues.back().speakerId = "speaker_3";
    // As speaker labelling names them: the numbers tell the chips apart.
    transcript.speakers = std::vector<TranscriptSpeaker>{{"speaker_1", "Speaker 1", std::string("speaker.cyan")},
                                                         {"speaker_2", "Speaker 2", std::string("speaker.rose")},
                                                         {"speaker_3", "Speaker 3", std::string("speaker.green")}};
    TranscriptSidecarStore::save(transcript, *r.w.rig.store.project());
    r.window().resize(1100, 720);
    r.enter();
    ASSERT_NE(r.screen(), nullptr);
    r.screen()->model().activateSubclipById(subclip.id);
    PlayerEngine& engine = r.window().state().engine();
    ASSERT_TRUE(r.waitFor([&] { return engine.isReady(); }));
    engine.seek(5.5);
    ASSERT_TRUE(r.waitFor([&] { return engine.currentTime().seconds() > 5.0; }));

    for (const TextSizePreset preset : {TextSizePreset::small, TextSizePreset::default_, TextSizePreset::large}) {
        SCOPED_TRACE(text_size::rawValue(preset).toStdString());
        r.w.scaler.setScale(text_size::scale(preset));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(workspace_test::cutTexts(r.screen()).join(QStringLiteral(" | ")).toStdString(), "");
        // The badge over the player shortens only a name longer than the player is wide.
        const auto* badge = r.screen()->findChild<ElidedLabel*>(QStringLiteral("transcriptConstrainedText"));
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->isVisibleTo(r.screen()));
        EXPECT_EQ(badge->text(), QStringLiteral("Constrained: Subclip 9"));
        r.w.shot(("transcript-text-" + text_size::rawValue(preset).toStdString()).c_str());
    }
    r.w.scaler.setScale(1.0);
}


// The badge over the player shows a subclip's whole name wherever the player has the room for it, and ends a longer
// one in an ellipsis inside the player: at each text size, in the window at its opening size and maximised.
TEST(TranscriptWorkspace, TheSubclipBadgeShowsTheNameWholeWhereThePlayerHasRoom) {
    TranscriptRig r;
    Project p = *r.w.rig.store.project();
    VideoItem clip = p.videos[0];
    const std::vector<std::string> names{"Harbour interview, second take",
                                         "The interview in the garden with the long answer about the harvest and the weather"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        Subclip subclip;
        subclip.id = "named-" + std::to_string(i);
        subclip.sourceVideoId = clip.id;
        subclip.creationIndex = int(10 + i);
        subclip.inSeconds = 1.0;
        subclip.outSeconds = 4.0;
        subclip.label = names[i];
        clip.subclips.push_back(subclip);
    }
    p.videos.set(0, clip);
    r.w.rig.store.setProject(p);
    r.enter();
    ASSERT_NE(r.screen(), nullptr);
    auto* badge = r.screen()->findChild<QWidget*>(QStringLiteral("transcriptConstrainedBadge"));
    auto* text = r.screen()->findChild<ElidedLabel*>(QStringLiteral("transcriptConstrainedText"));
    ASSERT_TRUE(badge && text);
    const QWidget* player = badge->parentWidget();
    const QMargins inside = badge->layout()->contentsMargins();

    for (const QSize window : {QSize(1100, 720), QSize(1920, 1080)}) {
        r.window().resize(window);
        for (const TextSizePreset preset : {TextSizePreset::small, TextSizePreset::default_, TextSizePreset::large}) {
            r.w.scaler.setScale(text_size::scale(preset));
            for (std::size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(text_size::rawValue(preset).toStdString() + " " + std::to_string(window.width()) + " " + names[i]);
                r.screen()->model().activateSubclipById("named-" + std::to_string(i));
                for (int k = 0; k < 5; ++k) QApplication::processEvents();
                EXPECT_GE(badge->x(), 0);
                EXPECT_LT(badge->geometry().right(), player->width());
                const QString full = QStringLiteral("Constrained: ") + QString::fromStdString(names[i]);
                const double needed = QFontMetricsF(text->font()).horizontalAdvance(full) + inside.left() + inside.right();
                if (needed <= player->width() - 2 * badge->y())
                    EXPECT_EQ(text->text().toStdString(), full.toStdString());
                else
                    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << text->text().toStdString();
            }
        }
    }
    r.w.shot("transcript-badge-long-name");
    r.w.scaler.setScale(1.0);
}

// What the player view paints of the picture, without the buttons over it, inside the picture's own rectangle.
QImage paintedPicture(PlayerView& view) {
    QImage whole(view.size(), QImage::Format_RGB32);
    view.render(&whole, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QImage frame = view.output()->frame();
    return whole.copy(player_controls::letterboxRect(frame.size(), view.size()));
}

// The clip's own picture at `seconds`, as large as `size`.
QImage clipPicture(const std::filesystem::path& file, double seconds, QSize size) {
    QImage picture;
    FrameGrabber(file).generateImages({MediaTime::fromSeconds(seconds, 600)},
                                      [&picture](FrameGrabber::Result r) { picture = r.image; });
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// Waits until no new picture has arrived for a while.
void settlePictures(VideoOutput& output) {
    int pictures = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&output, &VideoOutput::frameChanged, [&pictures] { ++pictures; });
    for (int seen = -1; seen != pictures;) {
        seen = pictures;
        QDeadlineTimer quiet(400);
        while (!quiet.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QObject::disconnect(counting);
}

// The transcript opened straight away, before a clip was chosen anywhere else: its player shows the focused clip's
// own picture at the view's size (not a picture made for another, hidden or not yet laid out view and blown up), and
// a later picture once it has played.
TEST(TranscriptWorkspace, OpenedFirstItsPlayerShowsTheClipsPictureAndPlays) {
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<std::filesystem::path>(); }};
    WindowRig w{4, [&](ProjectWorkspaceWindow::Services& s) {
                    s.colors = &colors;
                    s.player.audioOutput = false;
                }};
    const std::filesystem::path media = w.dir / "first.mp4";
    test::generateTestClip(media, 6.0, 640, 360);
    Project p = *w.rig.store.project();
    VideoItem clip = p.videos[0];
    clip.sourcePath = media.string();
    clip.durationSeconds = 6.0;
    clip.hasSpeech = true;
    clip.selectedForExport = true;  // the clip the transcript focuses first
    clip.subclips.clear();
    p.videos.set(0, clip);
    w.rig.store.setProject(p);
    w.show();
    ASSERT_FALSE(w.window->state().reviewState().selectedVideoId());

    QAbstractButton* tab = w.window->modeBar()->tab(DorvikMode::transcript);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QApplication::processEvents();
    TranscriptModeView* screen = w.window->transcriptWorkspace();
    ASSERT_NE(screen, nullptr);
    PlayerEngine& engine = w.window->state().engine();
    VideoOutput& output = *engine.player().videoOutput();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.isReady() && engine.path() == media && !output.frame().isNull(); },
                                20000))
        << engine.isReady() << " " << (engine.path() ? engine.path()->string() : "none") << " " << output.frame().isNull();
    settlePictures(output);
    auto* view = screen->transportView()->findChild<PlayerView*>(QStringLiteral("transcriptPlayer"));
    ASSERT_NE(view, nullptr);
    const QImage first = paintedPicture(*view);
    EXPECT_GE(first.width(), view->width() - 1) << "the picture fills the view's width";
    EXPECT_LT(test::meanDifference(first, clipPicture(media, 0, first.size())), 6.0) << "the clip's first picture, sharp";
    w.shot("transcript-opened-first");

    QAbstractButton* play = screen->transportView()->transport()->findChild<QAbstractButton*>(QStringLiteral("playPause"));
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.currentTime().seconds() > 2.0; }, 20000)) << "it does not play";
    QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.rate() == 0; }));
    settlePictures(output);
    const double at = engine.currentTime().seconds();
    const QImage later = paintedPicture(*view);
    EXPECT_LT(test::meanDifference(later, clipPicture(media, at, later.size())), 6.0) << "the picture at " << at << " s";
    EXPECT_GT(test::meanDifference(later, first), 6.0) << "the picture moved on while it played";
}

}  // namespace
}  // namespace dorvik
