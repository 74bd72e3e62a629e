// The keys end to end through the window's real review edits and the store: what a reviewer does with the
// keyboard, and one Ctrl+Z taking back each batch.
#include "FakeKeyPlayer.h"
#include "WorkspaceRig.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"
#include "workspace/ReviewEdits.h"
#include "workspace/ListArrowKeys.h"
#include "workspace/ReviewKeyHandler.h"

#include <gtest/gtest.h>

#include <deque>

namespace dorvik {
namespace {

using namespace workspace_test;

class AnsweringAlerts : public AlertPresenter {
public:
    bool confirm(const ConfirmationAlert& alert) override {
        shown.push_back(alert.messageText.toStdString());
        return true;
    }
    std::vector<std::string> shown;
};

KeyStroke key(int code, QString text, KeyModifiers modifiers = {}) {
    KeyStroke k;
    k.key = code;
    k.characters = k.charactersIgnoringModifiers = text;
    k.modifiers = modifiers;
    return k;
}

struct KeyEditsFixture : ::testing::Test {
    WorkspaceRig w{{clip("A", {sub("a1", 1, 2, 4), sub("a2", 2, 6, 8)}), clip("B"), clip("C")}};
    AnsweringAlerts alerts;
    ReviewEdits edits{w.view, alerts};
    test::FakeKeyPlayer player;
    ReviewKeyHandler keys{w.view, player};
    std::deque<std::function<void()>> posted;

    KeyEditsFixture() {
        keys.useEdits(edits);
        keys.setScheduler([this](std::function<void()> f) { posted.push_back(std::move(f)); });
        w.view.reviewState().setSelectedVideoId(std::string("A"));
    }
    void type(const KeyStroke& k) {
        if (keys.handleMonitoredKeyDown(k)) {
            while (!posted.empty()) {
                auto f = std::move(posted.front());
                posted.pop_front();
                f();
            }
            return;
        }
        keys.handleKeyPress(k);
    }
    const Subclip& subclipOf(const char* clipId, std::size_t i) const { return w.clipById(clipId).subclips[i]; }
};

TEST_F(KeyEditsFixture, RatingAndFlagKeysOnTheClipTheSubclipAndTheMultiSelectionUndoOneStepEach) {
    type(key(Qt::Key_4, "4"));
    type(key(Qt::Key_F, "f"));
    EXPECT_EQ(w.clipById("A").rating, 4);
    EXPECT_TRUE(w.clipById("A").favorite);

    // With a subclip active, F and the digits reach the subclip; R still marks its clip.
    w.view.enterSubclip(subclipOf("A", 1));
    type(key(Qt::Key_2, "2"));
    type(key(Qt::Key_F, "f"));
    EXPECT_EQ(subclipOf("A", 1).rating, 2);
    EXPECT_TRUE(subclipOf("A", 1).favorite);
    EXPECT_EQ(w.clipById("A").rating, 4);
    const bool reviewed = w.clipById("A").reviewed;
    type(key(Qt::Key_R, "r"));
    EXPECT_NE(w.clipById("A").reviewed, reviewed);

    // A multi-selection of B, C and subclip a1: one rating key rates all three, one Ctrl+Z undoes all three.
    w.view.selection().multiSelectedClipIds.set({"B", "C"});
    w.view.selection().multiSelectedSubclipIds.set({"a1"});
    const std::size_t depth = w.rig.store.undoDepth();
    type(key(Qt::Key_5, "5"));
    EXPECT_EQ(w.rig.store.undoDepth(), depth + 1);
    EXPECT_EQ(w.clipById("B").rating, 5);
    EXPECT_EQ(w.clipById("C").rating, 5);
    EXPECT_EQ(subclipOf("A", 0).rating, 5);
    EXPECT_EQ(subclipOf("A", 1).rating, 2);  // the active subclip is no member
    type(key(Qt::Key_Z, "z", {.command = true}));
    EXPECT_EQ(w.clipById("B").rating, 0);
    EXPECT_EQ(subclipOf("A", 0).rating, 0);
    type(key(Qt::Key_Z, "Z", {.command = true, .shift = true}));
    EXPECT_EQ(w.clipById("C").rating, 5);

    // X with clip A selected and its subclip a1 in the set rejects A once, not twice over. (Rejects stay
    // listed here, so the selection stays on A for the Esc steps below.)
    w.view.reviewState().setIncludeRejects(true);
    w.view.selection().multiSelectedClipIds.set({"A"});
    type(key(Qt::Key_X, "x"));
    EXPECT_TRUE(w.clipById("A").rejected);
    EXPECT_FALSE(w.clipById("B").rejected);

    // Esc clears the multi-selection first (the monitor), then leaves the subclip (the handler).
    type(key(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(w.view.hasMultiSelection());
    EXPECT_EQ(w.view.selection().activeSubclipId(), "a2");
    type(key(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(w.view.selection().activeSubclipId());
}

TEST_F(KeyEditsFixture, DeleteAsksAboutTheActiveSubclipAndRemovesIt) {
    w.view.enterSubclip(subclipOf("A", 0));
    type(key(Qt::Key_Backspace, "\b"));
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"Delete subclip?"});
    ASSERT_EQ(w.clipById("A").subclips.size(), 1u);
    EXPECT_EQ(subclipOf("A", 0).id, "a2");
    EXPECT_FALSE(w.view.selection().activeSubclipId());
    type(key(Qt::Key_Z, "z", {.command = true}));
    EXPECT_EQ(w.clipById("A").subclips.size(), 2u);
}


// Triage from the keyboard: an edit that hides the current row hands the selection to the row that followed
// it (the one before at the end), Down goes on from there, and an undo brings the selection back.
struct TriageFixture : ::testing::Test {
    // Plain list by file name: A, a1, a2, B, C, c1, D.
    WorkspaceRig w{{clip("A", {sub("a1", 1), sub("a2", 2)}), clip("B", {}, 4), clip("C", {sub("c1", 1)}), clip("D")}};
    AnsweringAlerts alerts;
    ReviewEdits edits{w.view, alerts};
    test::FakeKeyPlayer player;
    ReviewKeyHandler keys{w.view, player};

    TriageFixture() { keys.useEdits(edits); }
    void press(const KeyStroke& k) { keys.handleKeyPress(k); }
    void pick(const char* id) { w.view.handleClipRowTap(w.clipById(id), {}); }
    std::string current() const {
        if (w.view.selection().activeSubclipId()) return "sub-" + *w.view.selection().activeSubclipId();
        return w.view.reviewState().selectedVideoId() ? "clip-" + *w.view.reviewState().selectedVideoId() : "";
    }
    const KeyStroke x = key(Qt::Key_X, "x");
    const KeyStroke undo = key(Qt::Key_Z, "z", {.command = true});
    const KeyStroke redo = key(Qt::Key_Z, "Z", {.command = true, .shift = true});
};

TEST_F(TriageFixture, EditsThatHideTheCurrentRowMoveToTheNextListedRow) {
    struct Case {
        const char* name;
        std::function<void(WorkspaceRig&)> setUp;  // filters and earlier edits
        const char* pick;
        const char* subclip;  // entered before the key, if any
        KeyStroke press;
        const char* then;
    };
    const auto nothing = [](WorkspaceRig&) {};
    const auto reject = [](std::initializer_list<const char*> ids) {
        return [ids = std::vector<const char*>(ids)](WorkspaceRig& r) {
            for (const char* id : ids) r.rig.store.apply(clip_edits::toggleRejected(id));
        };
    };
    const Case cases[] = {
        {"X moves on to the clip that followed", nothing, "B", nullptr, key(Qt::Key_X, "x"), "clip-C"},
        {"X on the last clip steps back to the clip before", nothing, "D", nullptr, key(Qt::Key_X, "x"), "clip-C"},
        {"stepping back passes over the subclips of the clip before", reject({"C", "D"}), "B", nullptr,
         key(Qt::Key_X, "x"), "clip-A"},
        {"X while editing a subclip leaves it for the next clip", nothing, "A", "a2", key(Qt::Key_X, "x"), "clip-B"},
        {"a rating below the rating filter",
         [](WorkspaceRig& r) {
             r.rig.store.apply(clip_edits::setRating("D", 5));
             r.view.reviewState().setRatingFilter(RatingFilter::threshold(3));
         },
         "B", nullptr, key(Qt::Key_1, "1"), "clip-D"},
        {"the subclips view goes on to the next subclip row", [](WorkspaceRig& r) { r.view.reviewState().setSubclipsView(true); },
         "A", "a2", key(Qt::Key_X, "x"), "sub-c1"},
        {"unmarking a select under the Selected filter",
         [](WorkspaceRig& r) {
             r.rig.store.apply(clip_edits::toggleSelectedForExport("B"));
             r.rig.store.apply(clip_edits::toggleSelectedForExport("D"));
             r.view.reviewState().setSelectedOnly(true);
         },
         "B", nullptr, key(Qt::Key_S, "s"), "clip-D"},
        {"with rejects shown the row stays and so does the selection",
         [](WorkspaceRig& r) { r.view.reviewState().setIncludeRejects(true); }, "B", nullptr, key(Qt::Key_X, "x"), "clip-B"},
        {"with no other row listed the selection stays", reject({"A", "C", "D"}), "B", nullptr, key(Qt::Key_X, "x"),
         "clip-B"},
    };
    for (const Case& c : cases) {
        WorkspaceRig r{{clip("A", {sub("a1", 1), sub("a2", 2)}), clip("B", {}, 4), clip("C", {sub("c1", 1)}), clip("D")}};
        ReviewEdits rowEdits{r.view, alerts};
        ReviewKeyHandler rowKeys{r.view, player};
        rowKeys.useEdits(rowEdits);
        c.setUp(r);
        r.view.handleClipRowTap(r.clipById(c.pick), {});
        for (const Subclip& s : r.clipById(c.pick).subclips)
            if (c.subclip && s.id == c.subclip) r.view.enterSubclip(s);
        rowKeys.handleKeyPress(c.press);
        const std::string now = r.view.selection().activeSubclipId() ? "sub-" + *r.view.selection().activeSubclipId()
                                                         : "clip-" + r.view.reviewState().selectedVideoId().value_or("");
        EXPECT_EQ(now, c.then) << c.name;
        EXPECT_EQ(r.view.currentRowIndex().has_value(), std::string(c.name).find("no other row") == std::string::npos)
            << c.name;
    }
}

TEST_F(TriageFixture, DownGoesOnFromTheNextClipAndUndoReturnsToTheRejectedOne) {
    pick("B");
    press(x);
    EXPECT_TRUE(w.clipById("B").rejected);
    EXPECT_EQ(current(), "clip-C");
    ASSERT_TRUE(list_arrow_keys::moveSelection(w.view, 1));
    EXPECT_EQ(current(), "sub-c1") << "Down continues below C, not from the first row";

    // Back on C, reject it too: two steps to undo.
    pick("C");
    press(x);
    EXPECT_EQ(current(), "clip-D");
    press(x);  // D was the last: back to A
    EXPECT_EQ(current(), "clip-A");
    press(undo);
    EXPECT_EQ(current(), "clip-D") << "the undone reject brings its clip back as the current one";
    press(undo);
    EXPECT_EQ(current(), "clip-C");
    press(redo);
    EXPECT_EQ(current(), "clip-D");

    // Once the user picks another clip, an undo leaves the selection where the user put it.
    pick("A");
    press(undo);
    EXPECT_FALSE(w.clipById("C").rejected);
    EXPECT_EQ(current(), "clip-A");
}

TEST_F(TriageFixture, RejectingTheMultiSelectionWithTheCurrentClipMovesPastItAndOneUndoReturns) {
    pick("B");
    w.view.selection().multiSelectedClipIds.set({"B", "C"});
    press(x);
    EXPECT_TRUE(w.clipById("C").rejected);
    EXPECT_EQ(current(), "clip-D");
    EXPECT_EQ(w.view.selection().multiSelectedClipIds(), (std::set<std::string>{"B", "C"})) << "the multi-selection is kept";
    press(undo);
    EXPECT_EQ(current(), "clip-B");
}

TEST_F(TriageFixture, AClipThatLeavesTheProjectIsGoneNotHidden) {
    pick("B");
    w.rig.store.apply(ProjectEdit<>{true, true, [](Project& p, ProjectEdit<>::Date) {
                                        p.videos = ClipList({*p.videos.find("A"), *p.videos.find("C"), *p.videos.find("D")});
                                    }});
    EXPECT_EQ(w.view.reviewState().selectedVideoId(), "B") << "nothing takes the place of a missing clip";
    EXPECT_FALSE(w.view.selectedVideo());
}

}  // namespace
}  // namespace dorvik
