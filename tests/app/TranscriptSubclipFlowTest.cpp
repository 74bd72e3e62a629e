// From footage with speech to an exported subclip cut from its words, in the application's own windows over
// the real store, import, audio extraction and export; only the speech engine is a stand-in (its transcript
// is fixed) and the file panels are scripted. Run under the sanitizers, a heap fault on the way fails it.
#include "ApplicationStoreServices.h"
#include "ScriptedPanels.h"
#include "app/ProjectStoreShell.h"
#include "app/RootRouter.h"
#include "app/views/MainWindow.h"
#include "color/engine/ColorRenderService.h"
#include "import_ui/ImportPreviewListModel.h"
#include "import_ui/views/ResultsStageView.h"
#include "kit/views/InlineListView.h"
#include "color/engine/LUTStore.h"
#include "color/engine/LogFormatDetectionService.h"
#include "export/ExportEngine.h"
#include "handoff/SelectsHandoffEngine.h"
#include "import/MetadataProbeService.h"
#include "import/ProjectImporter.h"
#include "import_ui/views/ImportScreenFactory.h"
#include "import_ui/views/ImportSheetPresenter.h"
#include "import_ui/views/ImportView.h"
#include "output_ui/ExportViewModel.h"
#include "output_ui/views/ExportConfigureStageView.h"
#include "output_ui/views/ExportScreenFactory.h"
#include "output_ui/views/ExportView.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/media/AudioExtractionService.h"
#include "platform/media/MediaAsset.h"
#include "platform/net/HttpClient.h"
#include "platform/update/UpdaterController.h"
#include "review/FilmstripService.h"
#include "speech/SpeechFakes.h"
#include "speech/TranscriptSidecarStore.h"
#include "speech/TranscriptionService.h"
#include "store/AppPreferences.h"
#include "store/ProjectStore.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "transcript_ui/TextToSubclipPadding.h"
#include "transcript_ui/views/TranscriptModeView.h"
#include "transcript_ui/views/TranscriptSubclipListView.h"
#include "transcript_ui/views/TranscriptTextView.h"
#include "transcript_ui/views/TrimEditorBar.h"
#include "workspace/views/ProjectWorkspaceWindow.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// "So the boat leaves at dawn" over the first three seconds, one word every half second.
class FixedTranscriptEngine : public TranscriptEngine {
public:
    QCoro::Task<Transcript> transcribe(fs::path audio, TranscriptionModelTier, std::string videoId,
                                       std::shared_ptr<const CancelToken>, Progress progress) override {
        // Looked at during the call because the service is also given a function that removes the
        // temporary audio; the test reads the flag long after.
        heardAudio = fs::exists(audio) && fs::file_size(audio) > 44;
        progress(1.0);
        Transcript t;
        t.videoId = videoId;
        t.engine = "fixed";
        t.language = "en";
        TranscriptCue cue;
        cue.id = "c1";
        const std::vector<std::string> words = {"So", "the", "boat", "leaves", "at", "dawn"};
        // Word i runs from 0.5 × i to 0.5 × (i + 1) seconds: "boat" is word 2, from 1.0 to 1.5,
        // and "leaves" ends at 2.0. The subclip times checked later rest on this.
        for (std::size_t i = 0; i < words.size(); ++i)
            cue.wordTimings.push_back({words[i], 0.5 * double(i), 0.5 * double(i + 1), std::nullopt});
        // The same words in the same order as the timings, since the test finds "boat leaves" in
        // the shown text and expects the times of those words.
        cue.text = "So the boat leaves at dawn";
        cue.startSeconds = 0;
        cue.endSeconds = 3;
        t.cues.push_back(cue);
        co_return t;
    }
    bool heardAudio = false;
};

struct TranscriptSubclipFlow : ::testing::Test {
    TranscriptSubclipFlow() {
        // Stored before the window is shown, so that the welcome card doesn't come up over the
        // home screen the test starts from.
        settings.setValue(RootRouter::kHasSeenWelcomeTourKey, true);
        window.makeProjectWorkspace = [this](TextScaler* scaler) -> QWidget* {
            // This local is the workspace's set of services and hides the fixture member of the
            // same name, which belongs to the store. The workspace gets the fixture's own store,
            // colours and padding, so the test sees what the windows change.
            ProjectWorkspaceWindow::Services services{store, preferences};
            services.commands = &window.commandBus();
            services.scaler = scaler;
            services.shell = &shell;
            services.colors = &colors;
            // A plain pointer: the fixture's shared_ptr keeps the service alive.
            services.transcription = transcription.get();
            services.subclipPadding = &padding;
            services.importScreen = importScreenFactory(importSheet, scaler);
            services.outputScreen = exportScreenFactory(
                store, ExportEngine::standardServices(colors), settings, scaler,
                {SelectsHandoffEngine::standardServices(colors, luts, &FilmstripService::generateFrames), {}, {}});
            auto* workspace = new ProjectWorkspaceWindow(std::move(services));
            // screen() reports object names, and the test waits for this one to know that the
            // project has opened.
            workspace->setObjectName(QStringLiteral("projectWorkspace"));
            return workspace;
        };
        window.show();
    }
    // The destructor body runs before any member is destroyed, so the refreshes, the pending
    // events and the background work are dealt with while the store and the windows still exist.
    ~TranscriptSubclipFlow() override {
        for (int i = 0; i < 3; ++i) test::await(store.refreshRecentProjects());
        QCoreApplication::processEvents();
        background::settle();
    }

    // qWaitFor keeps the event loop running while it checks the condition, which queued signals
    // and resumed coroutines need. It gives false on timeout, so callers wrap it in ASSERT_TRUE.
    static bool settle(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }
    QString screen() const { return window.currentScreen()->objectName(); }
    // Null while any other screen is shown, so the first use after a screen change checks it.
    ProjectWorkspaceWindow* workspace() const { return qobject_cast<ProjectWorkspaceWindow*>(window.currentScreen()); }
    template <typename W = QAbstractButton>
    static W* child(QWidget* parent, const QString& name) {
        // ASSERT macros need a function that returns void, so a missing child is recorded as a
        // failure here and null goes back to the caller.
        W* w = parent->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Order matters from here on: members are built from top to bottom and destroyed in reverse.
    // The support folder comes before everything that may store files, and the window comes last,
    // so it goes before the shell, settings and panels it was given.
    test::FreshSupportFolder fresh;
    test::TempDir dir;
    ProjectStoreServices services = test::applicationServices();
    ProjectStore store{services};
    ProjectImporter importer{store, MetadataRefresh(std::make_shared<MetadataProbeService>(),
                                                    std::make_shared<LogFormatDetectionService>())};
    ProjectStoreShell shell{store, importer};
    Settings settings;
    AppPreferences preferences{settings};
    TextToSubclipPadding padding{&settings};
    HttpClient http;
    UpdaterController updater{http, QVariant(QString()), QUrl(), "0.1.0"};
    test::ScriptedPanels panels;
    WorkerPool workers{2};
    LUTStore luts{dir / "LUTs"};
    ColorRenderService colors{workers, luts};
    std::shared_ptr<FixedTranscriptEngine> engine = std::make_shared<FixedTranscriptEngine>();
    // Built by a lambda called on the spot, which needs the engine declared above it. Audio
    // extraction and clean-up are the real functions; only the engine is replaced.
    std::shared_ptr<TranscriptionService> transcription = [this] {
        TranscriptionService::Services s;
        s.engine = engine;
        s.extraction.extractAudio = [](const fs::path& source, const std::string& jobId, const CancelToken& token) {
            return audio_extraction::extractAudio(source, jobId, token);
        };
        s.extraction.removeTemporaryAudio = &audio_extraction::removeTemporaryAudio;
        return std::make_shared<TranscriptionService>(std::move(s));
    }();
    ImportSheetPresenter importSheet{store, panels, importServices(), transcription};
    MainWindow window{shell, updater, settings, panels};

    // Static, so it can be called while the members are still being built. The tier makes no
    // difference to the result, because the fixed engine ignores it.
    static ImportViewModel::Services importServices() {
        ImportViewModel::Services s;
        s.probe = std::make_shared<MetadataProbeService>();
        s.detection = std::make_shared<LogFormatDetectionService>();
        s.transcriptionTier = [] { return TranscriptionModelTier::fast; };
        return s;
    }
};

}  // namespace

TEST_F(TranscriptSubclipFlow, CutsASubclipFromTranscribedWordsTrimsItAndExportsIt) {
    test::TempDir card;
    // The clip lasts as long as the fixed transcript, 3 seconds, so every word lies inside it. The
    // card has its own folder, apart from the one that takes the project.
    test::makeClip(card, "A001.MP4", 3.0);

    // A new project; its import sheet takes the card, with speech marked and transcribed on import.
    window.findChild<QAbstractButton*>(QStringLiteral("newProject"))->click();
    ASSERT_EQ(screen(), "projectSetupView");
    QTest::keyClicks(child<QLineEdit>(window.currentScreen(), QStringLiteral("projectName")), QStringLiteral("Quay"));
    QAbstractButton* folder = child(window.currentScreen(), QStringLiteral("createProjectFolder"));
    // A click toggles the box, so it is clicked only when off. The project folder is needed later:
    // the thumbnail is looked for under Quay.
    if (!folder->isChecked()) folder->click();
    // Set before the click, because the scripted panel answers as soon as it is asked and an empty
    // script counts as cancelled.
    panels.answers = {dir / "Quay"};
    child(window.currentScreen(), QStringLiteral("createProject"))->click();
    ASSERT_TRUE(settle([&] { return screen() == "projectWorkspace" && importSheet.sheet(); }));
    ImportView* sheet = importSheet.sheet();
    // Looks in the stage shown at the time of the call, since the sheet moves from choosing to
    // results to done and each stage has its own buttons.
    const auto stageButton = [&](const char* name) {
        return child(sheet->currentStageView(), QString::fromLatin1(name));
    };
    panels.selections = {{card.path()}};
    stageButton("chooseFolders")->click();
    stageButton("scan")->click();
    ASSERT_TRUE(settle([&] { return sheet->currentStageView()->objectName() == "resultsStageView"; }));
    auto* results = qobject_cast<ResultsStageView*>(sheet->currentStageView());
    ASSERT_NE(results, nullptr);
    for (auto which : {PreviewRowDelegate::Switch::speech, PreviewRowDelegate::Switch::autoTranscribe}) {
        // The switches are not widgets of their own, so the click goes to the list's viewport at
        // the centre of the box the delegate gives. The row's rectangle is read again for each
        // switch in case the first click changed the layout.
        const QRect line = results->previewList()->visualRect(results->previewRows()->index(0));
        QTest::mouseClick(results->previewList()->viewport(), Qt::LeftButton, {},
                          results->rowDelegate()->switchBox(QRectF(line), which).center().toPoint());
    }
    stageButton("beginImport")->click();
    ASSERT_TRUE(settle([&] { return sheet->currentStageView()->objectName() == "doneStage"; }, 120000));
    stageButton("doneReview")->click();
    ASSERT_TRUE(settle([&] { return workspace() && workspace()->contentShown(); }));
    ASSERT_EQ(store.project()->videos.size(), 1u);
    const std::string clipId = store.project()->videos[0].id;
    // The import can be done while transcription still runs, so the job count has to reach zero
    // before the phase and the engine's flag are read.
    ASSERT_TRUE(settle([&] { return transcription->jobCount() == 0; }));
    EXPECT_EQ(transcription->status(clipId)->phase, TranscriptionJobStatus::Phase::done);
    EXPECT_TRUE(engine->heardAudio) << "the clip's audio was extracted for the engine";

    // The transcript workspace shows the words.
    workspace()->modeBar()->tab(DorvikMode::transcript)->click();
    QCoreApplication::processEvents();
    TranscriptModeView* transcript = workspace()->transcriptWorkspace();
    ASSERT_NE(transcript, nullptr);
    TranscriptTextView* text = transcript->textView();
    ASSERT_TRUE(settle([&] { return text->toPlainText().startsWith(QStringLiteral("So the boat")); }));
    QPushButton* make = transcript->makeSubclipButton();
    EXPECT_FALSE(make->isEnabled()) << "no words selected";
    EXPECT_TRUE(transcript->subclipList()->emptyText()->isVisible());

    // "boat leaves" selected: 1.0 to 2.0 s, padded to 0.8 to 2.35 s.
    QTextCursor cursor(text->document());
    const int start = text->toPlainText().indexOf(QStringLiteral("boat"));
    // The first call places the anchor and the second moves only the cursor, which selects the 11
    // characters between them, ending right after "leaves".
    cursor.setPosition(start);
    cursor.setPosition(start + int(QStringLiteral("boat leaves").size()), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    ASSERT_TRUE(make->isEnabled());
    make->click();
    ASSERT_EQ(store.project()->videos[0].subclips.size(), 1u);
    // A copy, because the trim below changes the stored subclip while its id is still needed for
    // the row, the thumbnail and the export.
    const Subclip made = store.project()->videos[0].subclips[0];
    // The padding is 0.2 s before and 0.35 s after: 1.0 − 0.2 = 0.8 and 2.0 + 0.35 = 2.35. Both
    // ends stay inside the 3 second clip.
    EXPECT_NEAR(made.inSeconds, 0.8, 1e-9);
    EXPECT_NEAR(made.outSeconds, 2.35, 1e-9);
    EXPECT_FALSE(make->isEnabled()) << "the selection is used up";
    const fs::path thumbnail = dir / "Quay" / ".qvdorvik-cache" / "subclip-thumbs" / (made.id + ".jpg");
    // The thumbnail may be written after the subclip is stored, so the test waits for the file,
    // which is named after the subclip's id.
    ASSERT_TRUE(settle([&] { return fs::exists(thumbnail); })) << thumbnail;
    EXPECT_EQ(transcript->subclipList()->rowIds(), std::vector<std::string>{made.id});

    // Its row edits it; Out −0.5s and Apply store 0.8 to 1.85 s.
    QWidget* row = transcript->subclipList()->row(made.id);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 6));
    EXPECT_EQ(transcript->model().activeSubclipId(), made.id);
    ASSERT_TRUE(transcript->trimEditor()->isVisible());
    // Apply is shown only while there is a change to store: hidden now, visible after the nudge
    // and hidden again once applied.
    EXPECT_FALSE(transcript->trimEditor()->applyButton()->isVisible());
    QToolButton* outEarlier = nullptr;
    // The button is found by its tooltip, whose minus is the character U+2212; a plain hyphen
    // would match nothing.
    for (QToolButton* b : row->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Out \u22120.5s")) outEarlier = b;
    ASSERT_NE(outEarlier, nullptr);
    outEarlier->click();
    ASSERT_TRUE(transcript->trimEditor()->applyButton()->isVisible());
    transcript->trimEditor()->applyButton()->click();
    // 2.35 − 0.5 = 1.85, read from the store and not from the editor, so it shows that Apply saved
    // the change.
    EXPECT_NEAR(store.project()->videos[0].subclips[0].outSeconds, 1.85, 1e-9);
    EXPECT_FALSE(transcript->trimEditor()->applyButton()->isVisible());

    // Export the selects: the new subclip is one.
    window.trigger(MenuCommand::export_);
    // The export view takes the place of the workspace's content, so it is reached through the
    // workspace; the cast gives null if another screen is there.
    auto* exportSheet = qobject_cast<ExportView*>(workspace()->replacingScreen());
    ASSERT_NE(exportSheet, nullptr);
    exportSheet->model().setMode(ExportBatch::Mode::accurateTranscode);
    // Connected before the click, so that the end of the run can't be missed however quickly it
    // comes.
    QSignalSpy finished(&exportSheet->model(), &ExportViewModel::runFinished);
    ASSERT_TRUE(exportSheet->configureStage()->startButton()->isEnabled());
    exportSheet->configureStage()->startButton()->click();
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(exportSheet->model().result());
    const ExportBatchResult result = *exportSheet->model().result();
    // Reports each export error before the count is asserted, so a failed run shows its reason and
    // not just a wrong number.
    for (const auto& f : result.failed) ADD_FAILURE() << f.error;
    ASSERT_EQ(result.succeeded.size(), 1u);
    EXPECT_EQ(result.succeeded[0].subclipId, made.id);
    const MediaAsset exported = MediaAsset::open(result.succeeded[0].destinationPath);
    // 1.85 − 0.8 = 1.05 s. The tolerance leaves room for frame and audio boundaries but not for
    // the untrimmed range, which would last 1.55 s.
    EXPECT_NEAR(exported.duration().seconds(), 1.05, 0.15) << "the trimmed range";

    // Closing saves what is pending.
    window.trigger(MenuCommand::closeProject);
    // Closing doesn't finish within the trigger call, so the test waits for the home screen before
    // the fixture is torn down.
    ASSERT_TRUE(settle([&] { return screen() == "homeView"; }));
}
