#include "import_ui/ImportRig.h"
#include "import/ImportScanner.h"
#include "model/Project.h"
#include "import_ui/views/ImportView.h"
#include "import_ui/views/ResultsStageView.h"
#include "import_ui/ImportPreviewListModel.h"
#include "import_ui/ImportPreviewTexts.h"
#include "kit/views/InlineListView.h"
#include "import_ui/views/SourcesStageView.h"

#include "app/ScriptedPanels.h"
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "model/ContentHasher.h"
#include "kit/views/ElidedLabel.h"
#include "support/Rendering.h"
#include "support/SheetColumn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

namespace dorvik {
namespace {

using namespace test;

template <class W = QAbstractButton>
W* child(QWidget& parent, const char* name) {
    W* found = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::vector<QString> sourcePaths(QWidget& view) {
    std::vector<QString> paths;
    for (auto* label : view.findChildren<ElidedLabel*>(QStringLiteral("sourcePath"))) paths.push_back(label->fullText());
    return paths;
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

void press(QWidget& view, Qt::Key key) {
    view.activateWindow();
    view.setFocus();
    QTest::keyClick(&view, key);
}

struct SourcesRig : ImportRig {
    ScriptedPanels panels;
    TextScaler scaler;
    int cancels = 0;
    SourcesStageView view{*vm, panels, [this] { ++cancels; }, &scaler};
    SourcesRig() {
        view_style::applyDarkPalette(&view);
        view.resize(760, 520);
        view.show();
        QApplication::processEvents();
    }
};

TEST(SourcesStage, EmptyListShowsItsTextAndCannotScan) {
    SourcesRig t;
    EXPECT_TRUE(child<QLabel>(t.view, "emptySources")->isVisible());
    EXPECT_FALSE(child(t.view, "scan")->isEnabled());
    press(t.view, Qt::Key_Return);
    EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::sources);
    expectRendered(t.view, "sources-empty");
}

TEST(SourcesStage, PanelsAddInTheirOrderOnceAndRowsRemoveThemselves) {
    SourcesRig t;
    const fs::path a = t.footage / "CardA", b = t.footage / "CardB", clip = t.footage / "C0001.MP4";
    fs::create_directories(a);
    fs::create_directories(b);
    writeFile(clip, "x");
    t.panels.selections = {{b, a}, {a}, {clip, t.footage / "gone.mov"}};
    child(t.view, "chooseFolders")->click();
    child(t.view, "chooseFolders")->click();  // an already listed folder adds no second row
    child(t.view, "chooseFiles")->click();
    child(t.view, "chooseFiles")->click();  // cancelled: nothing changes
    EXPECT_EQ(t.panels.itemsAsked, (std::vector<OpenPanelItems>{OpenPanelItems::folders, OpenPanelItems::folders,
                                                                 OpenPanelItems::mediaFiles,
                                                                 OpenPanelItems::mediaFiles}));
    EXPECT_EQ(sourcePaths(t.view), (std::vector<QString>{q(b), q(a), q(clip), q(t.footage / "gone.mov")}));
    EXPECT_EQ(t.view.findChildren<QLabel*>(QStringLiteral("symbol_folder")).size(), 2);
    EXPECT_EQ(t.view.findChildren<QLabel*>(QStringLiteral("symbol_doc")).size(), 2);  // a file, and one unreadable
    EXPECT_EQ(t.view.findChild<QLabel*>(QStringLiteral("emptySources")), nullptr);
    EXPECT_TRUE(child(t.view, "scan")->isEnabled());
    expectRendered(t.view, "sources-listed");

    for (int left = 3; left >= 0; --left) {
        t.view.findChildren<QAbstractButton*>(QStringLiteral("removeSource")).front()->click();
        QApplication::processEvents();
        EXPECT_EQ(t.vm->sourcePaths().size(), std::size_t(left));
    }
    EXPECT_EQ(sourcePaths(t.view), std::vector<QString>{});
    EXPECT_TRUE(child<QLabel>(t.view, "emptySources")->isVisible());
    EXPECT_FALSE(child(t.view, "scan")->isEnabled());
}

TEST(SourcesStage, LongPathKeepsOneLineAndItsRemoveButton) {
    SourcesRig t;
    t.vm->addSource(t.footage / std::string(300, 'x') / "A001.mov");
    QApplication::processEvents();
    auto* path = child<ElidedLabel>(t.view, "sourcePath");
    EXPECT_TRUE(path->text().contains(QChar(0x2026)));
    EXPECT_LE(path->height(), 2 * path->fontMetrics().height());
    auto* remove = child(t.view, "removeSource");
    EXPECT_TRUE(remove->isVisible());
    EXPECT_LE(remove->mapTo(&t.view, QPoint(remove->width(), 0)).x(), t.view.width());
}

TEST(SourcesStage, CheckboxFollowsTheModelAndScanUsesIt) {
    SourcesRig t;
    auto* recursive = child(t.view, "recursive");
    EXPECT_TRUE(recursive->isChecked());
    recursive->click();
    EXPECT_FALSE(t.vm->recursive());
    t.vm->setRecursive(true);
    EXPECT_TRUE(recursive->isChecked());

    t.willFind({ImportRig::video(t.footage / "A001.mov")});
    t.vm->addSource(t.footage.path());
    press(t.view, Qt::Key_Return);
    EXPECT_NE(t.vm->stage(), ImportViewModel::Stage::sources);
    t.waitIdle();
    EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::results);
}

TEST(SourcesStage, CancelEscapeAndTheHeaderAllCancel) {
    SourcesRig t;
    child(t.view, "cancel")->click();
    press(t.view, Qt::Key_Escape);
    emit t.view.header()->backRequested();
    EXPECT_EQ(t.cancels, 3);
    EXPECT_EQ(t.vm->stage(), ImportViewModel::Stage::sources);
}

using Switch = PreviewRowDelegate::Switch;

struct ResultsRig : ImportRig {
    TextScaler scaler;
    int backs = 0;
    std::unique_ptr<ResultsStageView> view;

    using ImportRig::ImportRig;
    void open(QSize size = {900, 760}) {
        view = std::make_unique<ResultsStageView>(*vm, [this] { ++backs; }, &scaler);
        view_style::applyDarkPalette(view.get());
        view->resize(size);
        view->show();
        QApplication::processEvents();
    }
    QString text(const char* name) { return child<QLabel>(*view, name)->text(); }
    // The lines as the list shows them.
    const std::vector<ImportPreviewRow>& rows() const { return view->previewRows()->rows(); }
    // A click on a line's box, where the list draws it: the line as wide as the list.
    void click(int row, Switch which) {
        InlineListView* list = view->previewList();
        QStyleOptionViewItem option;
        option.rect = list->visualRect(view->previewRows()->index(row));
        option.widget = list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          view->rowDelegate()->switchBox(PreviewRowDelegate::lineRect(option), which).center().toPoint());
    }
};

// A card of footage where one clip is in the project already and two share a name.
std::unique_ptr<ResultsRig> cardRig(TempDir& elsewhere) {
    const auto existing = ImportRig::video(elsewhere / "old.mov", "same bytes");
    VideoItem known = makeClip("k1");
    known.contentHash = ContentHasher::quickFingerprint(existing.path);
    auto t = std::make_unique<ResultsRig>(makeProject({known}));
    writeFile(t->footage / "DCIM" / "A001_C003_0412M01.XML", R"(<Clip name="A001_C003_0412"/>)");
    t->preview({
        ImportRig::video(t->footage / "DCIM" / "A001_C003_0412.MOV", std::string(2'400'000, 'a'),
                         t->footage / "DCIM" / "A001_C003_0412M01.XML"),
        ImportRig::video(t->footage / "CARD2" / "A001_C003_0412.MOV", std::string(1'100'000, 'b')),
        ImportRig::video(t->footage / "CARD2" / "interview_wide_take_07_final_graded_for_review.mp4", "same bytes"),
        ImportRig::video(t->footage / "CARD2" / "B002_C011.MOV", std::string(300'000, 'c')),
    });
    t->open();
    return t;
}

// Maximised, the sources and the results use the window's width, centred.
TEST(ImportStages, AMaximisedWindowWidensAndCentresTheColumn) {
    SourcesRig sources;
    test::expectWideCentredColumn(sources.view, "sources");
    TempDir elsewhere;
    auto results = cardRig(elsewhere);
    test::expectWideCentredColumn(*results->view, "results");
}

TEST(ResultsStage, ShowsWhatTheScanFoundWithBadgesAndSizes) {
    TempDir elsewhere;
    auto t = cardRig(elsewhere);
    EXPECT_EQ(t->text("summary"), QStringLiteral("Found 4 videos \u00B7 1 already imported."));
    EXPECT_EQ(t->text("includedCount"), QStringLiteral("3 of 4 included"));
    // By name, as a file manager lists them; of the two equal names, CARD2's comes first and keeps its name.
    const auto& rows = t->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(t->view->previewList()->height(), 4 * t->view->previewList()->sizeHintForRow(0)) << "all lines shown";
    EXPECT_EQ(rows[0].source.fileSizeBytes, 1'100'000u);
    EXPECT_FALSE(rows[0].proposedSidecarName);
    EXPECT_EQ(rows[0].status, CollisionStatus::ok);
    EXPECT_EQ(rows[1].source.fileSizeBytes, 2'400'000u);
    EXPECT_TRUE(rows[1].proposedSidecarName);
    EXPECT_EQ(import_stage::shownProposedName(rows[1]), "A001_C003_0412 (2).MOV");
    EXPECT_EQ(rows[2].source.fileSizeBytes, 300'000u);
    EXPECT_FALSE(PreviewRowDelegate::switchEnabled(rows[3], Switch::include));
    EXPECT_EQ(rows[3].status, CollisionStatus::alreadyImported);
    EXPECT_TRUE(child<QWidget>(*t->view, "destination")->isVisible());
    EXPECT_TRUE(child(*t->view, "modeCopied")->isChecked());
    EXPECT_FALSE(child(*t->view, "bulkAutoTranscribe")->isEnabled());
    EXPECT_EQ(child(*t->view, "bulkAutoTranscribe")->toolTip(),
              QStringLiteral("Mark at least one clip Contains speech first."));
    expectRendered(*t->view, "results-card");
}

// A folder scanned for real where one name is not UTF-8 and another holds a newline: the first is listed, escaped
// and with its reason, but never imported; the rest import and the project can be written.
TEST(ResultsStage, ANameThatIsNotUtf8IsListedNotImportableAndTheRestImport) {
    ResultsRig t;
    for (const char* name : {"A001.MP4", "BAD\xFF\xFEUTF.MP4", "NEW\nLINE.MP4"}) distinctCopy(t.footage / name);
    t.preview(ImportScanner::scan({t.footage.path()}, true));
    t.open();
    const auto& rows = t.rows();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<QString> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(t.view->previewRows()->index(i).data().toString());
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("A001.MP4"), QStringLiteral("BAD\\xFF\\xFEUTF.MP4"),
                                           QStringLiteral("NEW\\u000ALINE.MP4")}));
    EXPECT_EQ(rows[1].status, CollisionStatus::notImportable);
    EXPECT_EQ(import_stage::collisionBadge(rows[1].status), "not importable");
    EXPECT_EQ(import_stage::notImportableReason(rows[1]), "The file name is not valid UTF-8.");
    EXPECT_EQ(import_stage::notImportableReason(rows[2]), std::nullopt);
    EXPECT_FALSE(PreviewRowDelegate::switchEnabled(rows[1], Switch::include));
    t.click(1, Switch::include);
    t.vm->toggleIncluded(rows[1].id);
    EXPECT_FALSE(t.vm->previewRows()[1].included);
    EXPECT_EQ(t.text("includedCount"), QStringLiteral("2 of 3 included"));
    expectRendered(*t.view, "results-not-importable");

    child(*t.view, "beginImport")->click();
    t.waitIdle();
    EXPECT_EQ(t.vm->succeededCount(), 2);
    EXPECT_EQ(t.vm->skippedCount(), 1);
    const Project& p = *t.store.project();
    ASSERT_EQ(p.videos.size(), 2u);
    EXPECT_EQ(p.videos[1].fileName, "NEW\nLINE.MP4");
    EXPECT_NO_THROW(encodeProjectJson(p));
}

TEST(ResultsStage, RowAndBulkSwitchesGoThroughTheModel) {
    TempDir elsewhere;
    auto t = cardRig(elsewhere);
    ImportPreviewListModel* list = t->view->previewRows();
    int touched = 0;
    QObject::connect(list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { touched += to.row() - from.row() + 1; });
    QObject::connect(list, &QAbstractItemModel::modelReset, [&] { touched += 100; });
    t->click(0, Switch::include);
    EXPECT_FALSE(t->vm->previewRows()[0].included);
    EXPECT_FALSE(t->rows()[0].included);
    EXPECT_EQ(touched, 1) << "a flip redraws its own line";
    EXPECT_EQ(t->text("includedCount"), QStringLiteral("2 of 4 included"));

    // An auto-transcribe box waits for speech; an already imported line keeps its include box.
    t->click(1, Switch::autoTranscribe);
    t->click(3, Switch::include);
    EXPECT_FALSE(t->vm->previewRows()[1].autoTranscribeOnImport);
    EXPECT_FALSE(t->vm->previewRows()[3].included);
    t->click(1, Switch::speech);
    t->click(1, Switch::autoTranscribe);
    EXPECT_TRUE(t->vm->previewRows()[1].autoTranscribeOnImport);
    EXPECT_TRUE(child(*t->view, "bulkAutoTranscribe")->isChecked());

    // Speech still flips on an already imported row.
    t->click(3, Switch::speech);
    EXPECT_TRUE(t->vm->previewRows()[3].hasSpeech);

    auto* bulkSpeech = child(*t->view, "bulkSpeech");
    bulkSpeech->click();
    EXPECT_TRUE(t->vm->previewRows()[2].hasSpeech);
    EXPECT_FALSE(t->vm->previewRows()[0].hasSpeech);  // left out, untouched
    EXPECT_TRUE(bulkSpeech->isChecked());
    expectRendered(*t->view, "results-switched");
    bulkSpeech->click();
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(t->vm->previewRows()[i].hasSpeech);
        EXPECT_FALSE(t->vm->previewRows()[i].autoTranscribeOnImport);
        EXPECT_FALSE(t->rows()[i].hasSpeech);
    }

    // The keyboard: the list takes the focus, Down and Left or Right move to a line's box, Space flips it.
    InlineListView* lines = t->view->previewList();
    lines->setFocus();
    lines->setCurrentIndex(list->index(0));
    QTest::keyClick(lines, Qt::Key_Down);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right}) QTest::keyClick(lines, key);
    QTest::keyClick(lines, Qt::Key_Space);
    EXPECT_TRUE(t->vm->previewRows()[1].hasSpeech);
    QTest::keyClick(lines, Qt::Key_Left);
    QTest::keyClick(lines, Qt::Key_Space);
    EXPECT_FALSE(t->vm->previewRows()[1].included);
}

// The boxes as the list paints them, found in the stage's own pixels: squares of a box's size drawn in the accent
// (ticked, filled; clear, outlined) inside the part of the list the page shows, each line's boxes in order from the
// left (include, speech, auto-transcribe). Nothing is changed to find them: a change lays the lines out again.
std::map<int, std::vector<QPoint>> paintedBoxes(ResultsStageView& view) {
    InlineListView* list = view.previewList();
    QScrollArea* page = nullptr;
    for (QWidget* up = list->parentWidget(); up && !page; up = up->parentWidget()) page = qobject_cast<QScrollArea*>(up);
    if (!page) return {};
    const QRect shown = QRect(page->viewport()->mapTo(&view, QPoint(0, 0)), page->viewport()->size())
                            .intersected(QRect(list->viewport()->mapTo(&view, QPoint(0, 0)), list->viewport()->size()));
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int accentHue = style::appAccentColor().hsvHue();
    const auto isAccent = [&](QPoint at) {
        const QColor c = image.pixelColor(at);
        return c.hsvSaturation() >= 80 && c.value() >= 60 && std::abs(c.hsvHue() - accentHue) <= 12;
    };
    std::vector<bool> seen(std::size_t(image.width() * image.height()));
    const auto mark = [&](QPoint at) { return seen[std::size_t(at.y() * image.width() + at.x())]; };
    std::map<int, std::vector<QPoint>> lines;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x) {
            if (mark({x, y}) || !isAccent({x, y})) continue;
            QRect box(x, y, 1, 1);
            std::vector<QPoint> todo{{x, y}};
            seen[std::size_t(y * image.width() + x)] = true;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!shown.contains(q) || mark(q) || !isAccent(q)) continue;
                    seen[std::size_t(q.y() * image.width() + q.x())] = true;
                    todo.push_back(q);
                }
            }
            // A whole box only: one cut by the page's edge is not there to be clicked.
            if (box.width() < 12 || box.width() > 17 || box.height() < 12 || box.height() > 17) continue;
            const QModelIndex line = list->indexAt(list->viewport()->mapFrom(&view, box.center()));
            if (line.isValid()) lines[line.row()].push_back(box.center());
        }
    for (auto& [row, boxes] : lines)
        std::sort(boxes.begin(), boxes.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return lines;
}

// Four lines on a page that scrolls, in the import sheet at 1100×720 and maximised: one click with the mouse at the
// painted centre of a box flips that box, for every box of every line the page shows, at the top and at the bottom
// of the page. Each click goes to a stage made afresh, as the scan's end makes it: its lines are laid out before the
// page's scroll bar takes its room, and the first flip would lay them out again.
TEST(ResultsStage, EveryBoxTakesOneClickWhereItIsPainted) {
    const struct {
        QSize size;
        bool bottom;
        const char* what;
    } cases[] = {{{1100, 701}, false, "1100x720, top of the page"},
                 {{1100, 701}, true, "1100x720, bottom of the page"},
                 {{1920, 1061}, false, "maximised"}};
    std::set<int> scrolledLinesDone;  // at the bottom of the page, the lines not reached at its top
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The import sheet at the window's size under its menu bar.
        ImportRig t;
        TextScaler scaler;
        view_style::applyApplicationStyle(*qApp);
        ImportView sheet(t.vm, &scaler);
        sheet.setResultsStageFactory([&scaler](ImportView& view) -> QWidget* {
            return new ResultsStageView(view.model(), [] {}, &scaler, &view);
        });
        sheet.resize(c.size);
        sheet.show();
        QApplication::processEvents();
        t.preview({ImportRig::video(t.footage / "A001.MOV", std::string(1000, 'a')),
                   ImportRig::video(t.footage / "A002.MOV", std::string(2000, 'b')),
                   ImportRig::video(t.footage / "A003.MOV", std::string(3000, 'c')),
                   ImportRig::video(t.footage / "A004.MOV", std::string(4000, 'd'))});
        const auto freshStage = [&] {
            t.vm->setStage(ImportViewModel::Stage::sources);
            t.vm->setStage(ImportViewModel::Stage::results);
            QApplication::processEvents();
            auto* view = qobject_cast<ResultsStageView*>(sheet.currentStageView());
            auto* page = view ? view->findChild<QScrollArea*>() : nullptr;
            if (page) page->verticalScrollBar()->setValue(c.bottom ? page->verticalScrollBar()->maximum() : 0);
            QApplication::processEvents();
            return view;
        };
        const auto state = [&](int row, int box) {
            const ImportPreviewRow& line = t.vm->previewRows()[std::size_t(row)];
            return box == 0 ? line.included : box == 1 ? line.hasSpeech : line.autoTranscribeOnImport;
        };
        ResultsStageView* view = freshStage();
        ASSERT_NE(view, nullptr);
        if (c.size.width() == 1100) {
            ASSERT_TRUE(view->findChild<QScrollArea*>()->verticalScrollBar()->isVisible()) << "the page scrolls";
        }
        const std::map<int, std::vector<QPoint>> shown = paintedBoxes(*view);
        if (c.size.width() == 1920) {
            EXPECT_EQ(shown.size(), 4u) << "every line shows";
        }
        ASSERT_FALSE(shown.empty());
        // Every fresh stage draws its lines alike. Auto-transcribe waits for speech, so each line's boxes go from the
        // left.
        for (const auto& [row, boxes] : shown) {
            ASSERT_EQ(boxes.size(), 3u) << "line " << row;
            if (c.size.width() == 1100 && !scrolledLinesDone.insert(row).second) continue;
            for (int box = 0; box < 3; ++box) {
                view = freshStage();
                const QPoint at = boxes[std::size_t(box)];
                const bool before = state(row, box);
                QTest::mouseClick(sheet.windowHandle(), Qt::LeftButton, {}, view->mapTo(&sheet, at));
                EXPECT_NE(state(row, box), before) << "box " << box << " of line " << row << " at " << at.x();
            }
        }
    }
}

TEST(ResultsStage, ModeRebuildsRowsAndResetsChoices) {
    TempDir elsewhere;
    auto t = cardRig(elsewhere);
    t->click(0, Switch::speech);
    child(*t->view, "modeInPlace")->click();
    EXPECT_EQ(t->vm->mode(), SourceImportMode::inPlace);
    EXPECT_FALSE(child<QWidget>(*t->view, "destination")->isVisible());
    EXPECT_FALSE(t->vm->previewRows()[0].hasSpeech);
    EXPECT_FALSE(t->rows()[0].hasSpeech);
    EXPECT_EQ(t->vm->previewRows()[1].status, CollisionStatus::ok);
    EXPECT_EQ(t->rows()[1].status, CollisionStatus::ok);

    // Choosing the current mode again still returns every choice to its default.
    t->click(0, Switch::speech);
    child(*t->view, "modeInPlace")->click();
    EXPECT_FALSE(t->vm->previewRows()[0].hasSpeech);
}

TEST(ResultsStage, NothingToImportThenBackAndBegin) {
    ResultsRig empty;
    empty.preview({});
    empty.open();
    EXPECT_EQ(empty.text("summary"), QStringLiteral("Found 0 videos."));
    EXPECT_EQ(empty.text("includedCount"), QStringLiteral("0 of 0 included"));
    EXPECT_FALSE(child(*empty.view, "beginImport")->isEnabled());
    EXPECT_FALSE(child(*empty.view, "bulkSpeech")->isChecked());
    child(*empty.view, "bulkSpeech")->click();  // nothing to apply it to: it stays off
    EXPECT_FALSE(child(*empty.view, "bulkSpeech")->isChecked());
    press(*empty.view, Qt::Key_Return);
    EXPECT_EQ(empty.vm->stage(), ImportViewModel::Stage::results);

    TempDir elsewhere;
    auto t = cardRig(elsewhere);
    child(*t->view, "back")->click();
    emit t->view->header()->backRequested();
    EXPECT_EQ(t->backs, 2);
    child(*t->view, "beginImport")->click();
    EXPECT_EQ(t->vm->stage(), ImportViewModel::Stage::importing);
    t->waitIdle();
}

}  // namespace
}  // namespace dorvik
