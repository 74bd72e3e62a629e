// The transcript screen's subclips on the screen model over a store: editing and Apply, the multi-selection,
// the deletes and their questions, and subclips made from the selected words.
#include "transcript_ui/TranscriptSubclips.h"

#include "platform/Settings.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "store/StoreFakes.h"
#include "support/TempFiles.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptScreenModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Tap = TranscriptSubclips::TapModifier;
using Edge = trim_draft::Edge;

// confirm() records each question before it replies, so a test can check the wording of one it
// refuses too. The reply is true until a test sets answer to false.
struct Questions : TranscriptDialogs {
    struct Asked {
        QString message, informative;
        QStringList buttons;
    };
    std::vector<Asked> asked;
    bool answer = true;
    bool confirm(const QString& message, const QString& informative, const QStringList& buttons) override {
        asked.push_back({message, informative, buttons});
        return answer;
    }
    void showFailure(const QString&, const QString&) override {}
    std::optional<transcript_export::Destination> chooseExportLocation(const QString&, const QString&,
                                                                       const QStringList&) override {
        return std::nullopt;
    }
};

// Marks every subclip as selected for export and leaves sourceVideoId unset, because clip() fills
// it in. A subclip without a label gets its shown name from its creation index.
Subclip subclip(std::string id, double in, double out, int64_t index, std::optional<std::string> label = std::nullopt) {
    Subclip s;
    s.id = std::move(id);
    s.inSeconds = in;
    s.outSeconds = out;
    s.creationIndex = index;
    s.label = std::move(label);
    s.selectedForExport = true;
    return s;
}

// The subclips come in by value, so the loop can stamp the clip's id on them before they are moved
// into the clip. File name and source path follow from the id: "A" gives "/footage/A.mov", the
// source the thumbnail checks expect.
VideoItem clip(std::string id, std::vector<Subclip> subclips, double duration = 60) {
    VideoItem c;
    c.id = std::move(id);
    c.fileName = c.id + ".mov";
    c.sourcePath = "/footage/" + c.fileName;
    c.durationSeconds = duration;
    c.hasSpeech = true;
    for (Subclip& s : subclips) s.sourceVideoId = c.id;
    c.subclips = std::move(subclips);
    return c;
}

struct Thumbnail {
    std::string subclipId;
    fs::path source, cache;
    double seconds;
};

// Members are built in the order they stand here, and that order matters: settings needs dir,
// padding is given a pointer to settings, and model is given the store, review, engine and
// questions above it. The constructor's lambdas capture this, so a Rig must stay at the address
// where it was built.
struct Rig {
    test::TempDir dir;
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    Questions questions;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    TextToSubclipPadding padding{&settings};
    TranscriptScreenModel model{rig.store, review, engine, questions, TranscriptionModelTier::fast};
    TranscriptSubclips& subclips = model.subclips();
    std::vector<double> seeks;
    std::vector<Thumbnail> thumbnails;
    // The clock reads this when a call asks for the time, so a test sets it just before the In
    // here or Out here it belongs to.
    double playhead = 0;

    // A: subclips stored with creation indices 3, 1, 2; B: one subclip.
    explicit Rig(std::vector<VideoItem> clips = {clip("A", {subclip("a3", 20, 25, 3), subclip("a1", 1, 4, 1, "Intro"),
                                                            subclip("a2", 10, 10.5, 2)},
                                                      10.0 * 6),
                                                 clip("B", {subclip("b1", 2, 3, 1)})}) {
        Project p;
        p.id = "P";
        p.filePath = (dir / "P.qvdorvik").string();
        for (const auto& c : clips) p.videos.push_back(c);
        rig.store.setProject(p);
        model.setSeeker([this](double s) { seeks.push_back(s); });
        subclips.setPadding(&padding);
        subclips.setClock([this] { return playhead; });
        subclips.setThumbnailStarter([this](const Subclip& s, const fs::path& source, const fs::path& cache, double at) {
            thumbnails.push_back({s.id, source, cache, at});
        });
        // Clip A is selected whatever clips were passed. A test whose project has no A must select
        // its own clip before it relies on the focused one.
        review.setSelectedVideoId("A");
        model.appear();
    }
    // The id must be one in the project. The result refers into the store's current project, so
    // tests that need the state from before an edit copy it.
    const VideoItem& stored(const std::string& id) const { return *rig.store.project()->videos.find(id); }
    const Subclip& storedSubclip(const std::string& clipId, const std::string& id) const {
        for (const Subclip& s : stored(clipId).subclips)
            if (s.id == id) return s;
        throw std::runtime_error("no subclip " + id);
    }
    // Goes through rows(), so the ids come in the order the list shows, not in stored order.
    std::vector<std::string> ids(const std::string& clipId) const {
        std::vector<std::string> out;
        for (const Subclip& s : TranscriptSubclips::rows(stored(clipId))) out.push_back(s.id);
        return out;
    }
    std::set<std::string> selected() const { return model.multiSelectedSubclipIds(); }
    // Taps a row of the focused clip, so the id must belong to that clip.
    void tap(const std::string& id, Tap modifier) {
        const VideoItem c = *model.focusedClip();
        subclips.handleSubclipTap(storedSubclip(c.id, id), c, modifier);
    }
};

// The rig stores A's subclips as a3, a1, a2, so stored order and creation order differ and a
// missing sort would show. A label wins as the name; without one the creation index is used, so a3
// reads "Subclip 3".
TEST(TranscriptSubclips, RowsFollowCreationOrderAndAreNamedByLabelOrIndex) {
    Rig r;
    EXPECT_EQ(r.ids("A"), (std::vector<std::string>{"a1", "a2", "a3"}));
    namespace texts = subclip_list_texts;
    EXPECT_EQ(texts::displayName(r.storedSubclip("A", "a1")), QStringLiteral("Intro"));
    EXPECT_EQ(texts::displayName(r.storedSubclip("A", "a3")), QStringLiteral("Subclip 3"));
    EXPECT_EQ(texts::storedRange(r.storedSubclip("A", "a2")), QStringLiteral("10.00s – 10.50s"));
}

// The steps run on one rig and build on each other's drafts. The subclip passed in stays at its
// stored 1.0–4.0 for a1, yet the second step goes from 0.5 to 0, so a row already being edited
// must be nudged from its draft.
TEST(TranscriptSubclips, NudgesActivateTheRowAndMoveOnlyTheDrafts) {
    Rig r;
    const VideoItem a = r.stored("A");
    const Project before = *r.rig.store.project();
    struct Step {
        const char* name;
        std::string row;
        Edge edge;
        double step;
        double in, out;
        std::optional<double> seek;  // a seek when the row became the edited one
    };
    // The expected times hold for a step of 0.5 s: a1's in point goes 1.0 - 0.5 = 0.5, and a3's
    // out point 25 + 80 * 0.5 = 65, which is held to the 60 s clip. For a2, 10.0 + 0.5 would meet
    // the out point at 10.5, so its draft stays as it was.
    const double s = trim_draft::kNudgeStep;
    const std::vector<Step> steps = {
        {"a row that is not edited becomes so first, then nudges from its stored range", "a1", Edge::in, -s, 0.5, 4.0, 1.0},
        {"again: 0.5 to 0", "a1", Edge::in, -s, 0.0, 4.0, std::nullopt},
        {"stops at 0", "a1", Edge::in, -s, 0.0, 4.0, std::nullopt},
        {"out later", "a1", Edge::out, s, 0.0, 4.5, std::nullopt},
        {"a 0.5 s subclip cannot get shorter, but becomes the edited one", "a2", Edge::in, s, 10.0, 10.5, 10.0},
        {"out stops at the clip's duration", "a3", Edge::out, 80 * s, 20.0, 60.0, 20.0},
    };
    for (const Step& step : steps) {
        const std::size_t seeks = r.seeks.size();
        r.subclips.nudgeTrim(r.storedSubclip("A", step.row), a, step.edge, step.step);
        EXPECT_EQ(r.model.activeSubclipId(), step.row) << step.name;
        EXPECT_DOUBLE_EQ(r.model.trimDraftIn().value(), step.in) << step.name;
        EXPECT_DOUBLE_EQ(r.model.trimDraftOut().value(), step.out) << step.name;
        // Changing the edited row seeks exactly once, to the row's stored in point and not to the
        // nudged one: 1.0 for a1, though the draft already starts at 0.5. Nudging the same row
        // further doesn't move the player.
        if (step.seek) {
            ASSERT_EQ(r.seeks.size(), seeks + 1) << step.name;
            EXPECT_DOUBLE_EQ(r.seeks.back(), *step.seek) << step.name;
        } else {
            EXPECT_EQ(r.seeks.size(), seeks) << step.name;
        }
    }
    EXPECT_EQ(*r.rig.store.project(), before) << "nudges never write the project";
}

TEST(TranscriptSubclips, ApplyStoresTheDraftWithoutAnUndoStepAndSeeks) {
    Rig r;
    const VideoItem a = r.stored("A");
    r.subclips.activateSubclip(r.storedSubclip("A", "a1"));
    EXPECT_FALSE(r.subclips.editorBar(a)->changed);
    EXPECT_EQ(r.subclips.editorBar(a)->rangeText, QStringLiteral("in 1.00s \u00b7 out 4.00s"));

    struct Step {
        const char* name;
        std::function<void()> edit;
        double in, out;
    };
    // Each edit starts from the draft the one before it left, so the order of the table matters.
    // The ends stay at least 0.05 s apart, and the end being moved is the one that gives way: in
    // at 9 stops at 4.0 - 0.05 = 3.95, and out at 1.0 stops at 1.5 + 0.05 = 1.55.
    const std::vector<Step> drafts = {
        {"in dragged past out stops 0.05 before it", [&] { r.subclips.setTrimDraftIn(9); }, 3.95, 4.0},
        {"in dragged below 0 stores 0", [&] { r.subclips.setTrimDraftIn(-2); }, 0.0, 4.0},
        {"out dragged past the end stops at it", [&] { r.subclips.setTrimDraftOut(a, 99); }, 0.0, 60.0},
        {"In here at the playhead", [&] { r.playhead = 1.5; r.subclips.setTrimInAtPlayhead(); }, 1.5, 60.0},
        {"Out here at the playhead", [&] { r.playhead = 3.25; r.subclips.setTrimOutAtPlayhead(a); }, 1.5, 3.25},
        {"Out here before the in point", [&] { r.playhead = 1.0; r.subclips.setTrimOutAtPlayhead(a); }, 1.5, 1.55},
        {"out dragged back", [&] { r.subclips.setTrimDraftOut(a, 3.25); }, 1.5, 3.25},
    };
    for (const Step& step : drafts) {
        step.edit();
        EXPECT_DOUBLE_EQ(r.model.trimDraftIn().value(), step.in) << step.name;
        EXPECT_DOUBLE_EQ(r.model.trimDraftOut().value(), step.out) << step.name;
    }
    EXPECT_TRUE(r.subclips.editorBar(a)->changed);
    EXPECT_EQ(r.subclips.editorBar(a)->rangeText, QStringLiteral("in 1.50s \u00b7 out 3.25s"));

    const std::size_t undo = r.rig.store.undoDepth();
    r.subclips.applyActiveTrimDraft();
    EXPECT_DOUBLE_EQ(r.storedSubclip("A", "a1").inSeconds, 1.5);
    EXPECT_DOUBLE_EQ(r.storedSubclip("A", "a1").outSeconds, 3.25);
    EXPECT_EQ(r.rig.store.undoDepth(), undo) << "Apply takes no undo step";
    EXPECT_DOUBLE_EQ(r.seeks.back(), 1.5);
    // The copy in a dates from before Apply and still holds 1.0–4.0, so the bar must be given the
    // clip as it is stored now; otherwise the draft would still differ from it.
    EXPECT_FALSE(r.subclips.editorBar(r.stored("A"))->changed) << "Apply hides itself";

    // A draft too short or missing applies nothing.
    r.subclips.setTrimDraftOut(a, 0);  // 1.55: kept just over the minimum by the out rule
    r.subclips.setTrimDraftIn(1.52);   // 1.50: the in rule keeps 0.05 before out
    EXPECT_DOUBLE_EQ(r.model.trimDraftIn().value(), 1.5);
    r.subclips.exitSubclip();
    EXPECT_FALSE(r.model.activeSubclipId());
    EXPECT_FALSE(r.model.trimDraftIn());
    // exitSubclip() dropped the 1.50–1.55 draft without storing it. With no draft left, applying
    // by id changes nothing and the out point from the earlier Apply, 3.25, stays.
    r.subclips.applyTrimDraft("A", "a1");
    EXPECT_DOUBLE_EQ(r.storedSubclip("A", "a1").outSeconds, 3.25);
}

// All taps share one rig, so each result depends on the anchor and the edited row the earlier taps
// left. Shift-click selects from the anchor to the row in either direction, and Ctrl-click turns
// one row on or off.
TEST(TranscriptSubclips, ClicksSelectToggleAndExtendInListOrder) {
    Rig r;
    // Shift-click with no anchor and nothing edited selects only that row and makes it the anchor.
    r.tap("a2", Tap::range);
    EXPECT_EQ(r.selected(), (std::set<std::string>{"a2"}));
    EXPECT_FALSE(r.model.activeSubclipId());
    r.tap("a3", Tap::range);
    EXPECT_EQ(r.selected(), (std::set<std::string>{"a2", "a3"}));
    // Ctrl-click on a selected row removes it and still makes it the anchor.
    r.tap("a3", Tap::toggle);
    EXPECT_EQ(r.selected(), (std::set<std::string>{"a2"}));
    r.tap("a1", Tap::range);
    EXPECT_EQ(r.selected(), (std::set<std::string>{"a1", "a2", "a3"})) << "from a3 back to a1, in list order";
    // A plain click clears the selection and edits the row.
    r.tap("a2", Tap::none);
    EXPECT_TRUE(r.selected().empty());
    EXPECT_EQ(r.model.activeSubclipId(), std::string("a2"));
    EXPECT_DOUBLE_EQ(r.seeks.back(), 10.0);
    r.tap("a1", Tap::toggle);
    EXPECT_EQ(r.model.activeSubclipId(), std::string("a2")) << "Ctrl-click leaves the edited subclip";
    // Clearing must forget the anchor too. a1 was the last row clicked; if it stayed the anchor,
    // the Shift-click on a3 would take a1, a2 and a3 instead of starting at the edited a2.
    r.subclips.clearSubclipSelection();
    EXPECT_TRUE(r.selected().empty());
    // Shift-click with no anchor starts from the edited subclip.
    r.tap("a3", Tap::range);
    EXPECT_EQ(r.selected(), (std::set<std::string>{"a2", "a3"}));
}

TEST(TranscriptSubclips, DeletesAskFirstAndTheDeleteKeyOffersUndo) {
    Rig r;
    // The row's button: no undo hint; the edited subclip is left.
    r.subclips.activateSubclip(r.storedSubclip("A", "a3"));
    r.questions.answer = false;
    r.subclips.confirmDeleteSubclip(r.storedSubclip("A", "a3"));
    ASSERT_EQ(r.questions.asked.size(), 1u);
    EXPECT_EQ(r.questions.asked[0].message, QStringLiteral("Delete subclip?"));
    EXPECT_EQ(r.questions.asked[0].informative,
              QStringLiteral("Removes \"Subclip 3\" from the project. The source clip is unaffected."));
    EXPECT_EQ(r.questions.asked[0].buttons, (QStringList{"Delete", "Cancel"}));
    EXPECT_EQ(r.ids("A").size(), 3u) << "Cancel changes nothing";
    r.questions.answer = true;
    // Taken after the refused question, so the single extra step below belongs to the accepted
    // delete. Unlike Apply, a delete can be undone.
    const std::size_t undo = r.rig.store.undoDepth();
    r.subclips.confirmDeleteSubclip(r.storedSubclip("A", "a3"));
    EXPECT_EQ(r.ids("A"), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(r.rig.store.undoDepth(), undo + 1);
    EXPECT_FALSE(r.model.activeSubclipId());
    EXPECT_FALSE(r.model.trimDraftOut());

    // The Delete key on the edited subclip names it by its label and offers undo.
    r.subclips.activateSubclip(r.storedSubclip("A", "a1"));
    r.model.deleteKeyPressed();
    EXPECT_EQ(r.questions.asked.back().informative,
              QStringLiteral("Removes \"Intro\" from the project. The source clip is unaffected. Ctrl+Z to undo."));
    EXPECT_EQ(r.ids("A"), (std::vector<std::string>{"a2"}));
    EXPECT_FALSE(r.model.activeSubclipId());
}

TEST(TranscriptSubclips, TheDeleteKeyRemovesTheSelectionInOneUndoStep) {
    Rig r({clip("A", {subclip("a1", 1, 2, 1), subclip("a2", 3, 4, 2), subclip("a3", 5, 6, 3), subclip("a4", 7, 8, 4)})});
    r.tap("a2", Tap::none);
    r.tap("a1", Tap::range);
    r.tap("a3", Tap::range);
    ASSERT_EQ(r.selected(), (std::set<std::string>{"a1", "a2", "a3"}));
    const std::size_t undo = r.rig.store.undoDepth();
    r.model.deleteKeyPressed();
    ASSERT_EQ(r.questions.asked.size(), 1u);
    EXPECT_EQ(r.questions.asked[0].message, QStringLiteral("Delete 3 subclips?"));
    EXPECT_EQ(r.questions.asked[0].informative,
              QStringLiteral("Removes the selected subclips from this clip. The source clip is unaffected. Ctrl+Z to undo."));
    EXPECT_EQ(r.ids("A"), (std::vector<std::string>{"a4"}));
    EXPECT_EQ(r.rig.store.undoDepth(), undo + 1);
    EXPECT_TRUE(r.selected().empty());
    EXPECT_FALSE(r.model.activeSubclipId()) << "the edited subclip was among them";
    r.rig.store.undo();
    EXPECT_EQ(r.ids("A").size(), 4u);

    // The delete emptied the selection, and undo doesn't refill it: the next question counts a4
    // alone and switches to the singular.
    r.tap("a4", Tap::toggle);
    r.model.deleteKeyPressed();
    EXPECT_EQ(r.questions.asked.back().message, QStringLiteral("Delete 1 subclip?"));
    EXPECT_EQ(r.questions.asked.back().informative,
              QStringLiteral("Removes the selected subclip from this clip. The source clip is unaffected. Ctrl+Z to undo."));
}

// The selection outlives a change of clip. Its subclips stay paired with the clip they were selected in: a
// delete on another clip neither counts them nor takes an undo step for nothing.
TEST(TranscriptSubclips, ABulkDeleteKeepsEachSubclipWithItsOwnClip) {
    struct Case {
        const char* name;
        std::vector<std::string> selectInA;
        std::vector<std::string> selectInB;
        bool asks;
        QString question;
        std::vector<std::string> leftInA, leftInB;
    };
    const std::vector<Case> cases = {
        {"only A's subclips, B focused", {"a1", "a2"}, {}, false, {}, {"a1", "a2", "a3"}, {"b1"}},
        {"A's and B's, B focused", {"a1"}, {"b1"}, true, "Delete 1 subclip?", {"a1", "a2", "a3"}, {}},
    };
    for (const Case& c : cases) {
        Rig r;
        for (const std::string& id : c.selectInA) r.tap(id, Tap::toggle);
        // Changing the clip keeps the selection made in A, but the key may now act only on
        // selected subclips of B. With a1 and b1 selected it asks about 1 subclip, removes b1 and
        // leaves a1; with a1 and a2 alone it neither asks nor writes.
        r.review.setSelectedVideoId("B");
        ASSERT_EQ(r.model.focusedClip()->id, "B");
        for (const std::string& id : c.selectInB) r.tap(id, Tap::toggle);
        const std::size_t undo = r.rig.store.undoDepth();
        r.model.deleteKeyPressed();
        EXPECT_EQ(!r.questions.asked.empty(), c.asks) << c.name;
        if (c.asks) {
            EXPECT_EQ(r.questions.asked.back().message, c.question) << c.name;
        }
        EXPECT_EQ(r.rig.store.undoDepth(), undo + (c.asks ? 1 : 0)) << c.name;
        EXPECT_EQ(r.ids("A"), c.leftInA) << c.name;
        EXPECT_EQ(r.ids("B"), c.leftInB) << c.name;
    }
}

TEST(TranscriptSubclips, SelectedWordsBecomeAPaddedSubclipWithItsThumbnail) {
    Rig r({clip("A", {}, 10.0)});
    const VideoItem a = r.stored("A");
    EXPECT_FALSE(r.subclips.canMakeSubclip());
    r.subclips.makeSubclipFromSelection(a);
    EXPECT_TRUE(r.stored("A").subclips.empty()) << "nothing selected";

    struct Case {
        const char* name;
        TimeRange selection;
        double in, out;
    };
    // The default padding adds 0.20 s before and 0.35 s after: 1.0–2.0 becomes 0.80–2.35. Both
    // ends are then held to the 10 s clip, so 0.10 - 0.20 stops at 0 and 9.90 + 0.35 = 10.25 stops
    // at 10.0.
    const std::vector<Case> cases = {
        {"defaults", {1.0, 2.0}, 0.80, 2.35},
        {"at the clip's start", {0.10, 0.5}, 0.0, 0.85},
        {"at the clip's end", {9.0, 9.90}, 8.80, 10.0},
    };
    // Counts the subclips made so far. Creation indices start at 1 on a clip without subclips and
    // go up by one, and the same number of thumbnails must have been started.
    int64_t index = 0;
    for (const Case& c : cases) {
        r.model.updateSelectedTimeRange(c.selection);
        EXPECT_TRUE(r.subclips.canMakeSubclip());
        const std::size_t undo = r.rig.store.undoDepth();
        r.subclips.makeSubclipForFocusedClip();
        const Subclip& made = r.stored("A").subclips.back();
        EXPECT_NEAR(made.inSeconds, c.in, 1e-9) << c.name;
        EXPECT_NEAR(made.outSeconds, c.out, 1e-9) << c.name;
        EXPECT_EQ(made.creationIndex, ++index) << c.name;
        EXPECT_TRUE(made.selectedForExport) << c.name;
        EXPECT_EQ(r.rig.store.undoDepth(), undo) << c.name;
        // A successful make uses the selection up, which is why each pass sets its own.
        EXPECT_FALSE(r.model.selectedTimeRange()) << c.name;
        ASSERT_EQ(r.thumbnails.size(), std::size_t(index)) << c.name;
        EXPECT_EQ(r.thumbnails.back().subclipId, made.id);
        EXPECT_EQ(r.thumbnails.back().source, fs::path("/footage/A.mov"));
        EXPECT_EQ(r.thumbnails.back().cache, r.dir / ".qvdorvik-cache");
        // The picture is taken at the padded in point, 0.80 in the first case, not at 1.0 where
        // the selected words begin.
        EXPECT_NEAR(r.thumbnails.back().seconds, c.in, 1e-9);
    }
    EXPECT_FALSE(r.model.activeSubclipId()) << "a new subclip is not edited";
    EXPECT_TRUE(r.seeks.empty()) << "nor does the player move";

    // The paddings are read at each make.
    r.padding.setLead(1.0);
    r.model.updateSelectedTimeRange(TimeRange{5.0, 6.0});
    r.subclips.makeSubclipForFocusedClip();
    EXPECT_NEAR(r.stored("A").subclips.back().inSeconds, 4.0, 1e-9);

    // Too short after padding: nothing made, the selection kept.
    Rig tiny({clip("T", {}, 0.04)});
    // The constructor selected A, which this project doesn't have. Padding can't lengthen this
    // selection, since it already spans the whole 0.04 s clip and both ends are held to it; that
    // is less than the 0.05 s the drafts keep between their ends.
    tiny.review.setSelectedVideoId("T");
    tiny.model.updateSelectedTimeRange(TimeRange{0.0, 0.04});
    tiny.subclips.makeSubclipForFocusedClip();
    EXPECT_TRUE(tiny.stored("T").subclips.empty());
    EXPECT_TRUE(tiny.model.selectedTimeRange());
    EXPECT_TRUE(tiny.thumbnails.empty());
}

}  // namespace
}  // namespace dorvik
