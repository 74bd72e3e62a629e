// The keys end to end through the window's real review edits and the store: what a reviewer does with the
// keyboard, and one Ctrl+Z taking back each batch.
#include "FakeKeyPlayer.h"
#include "WorkspaceRig.h"
#include "store/ProjectStore.h"
#include "workspace/ReviewEdits.h"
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
    w.view.setMultiSelectedClipIds({"B", "C"});
    w.view.setMultiSelectedSubclipIds({"a1"});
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

    // X with clip A selected and its subclip a1 in the set rejects A once, not twice over.
    w.view.setMultiSelectedClipIds({"A"});
    type(key(Qt::Key_X, "x"));
    EXPECT_TRUE(w.clipById("A").rejected);
    EXPECT_FALSE(w.clipById("B").rejected);

    // Esc clears the multi-selection first (the monitor), then leaves the subclip (the handler).
    type(key(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(w.view.hasMultiSelection());
    EXPECT_EQ(w.view.activeSubclipId(), "a2");
    type(key(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(w.view.activeSubclipId());
}

TEST_F(KeyEditsFixture, DeleteAsksAboutTheActiveSubclipAndRemovesIt) {
    w.view.enterSubclip(subclipOf("A", 0));
    type(key(Qt::Key_Backspace, "\b"));
    EXPECT_EQ(alerts.shown, std::vector<std::string>{"Delete subclip?"});
    ASSERT_EQ(w.clipById("A").subclips.size(), 1u);
    EXPECT_EQ(subclipOf("A", 0).id, "a2");
    EXPECT_FALSE(w.view.activeSubclipId());
    type(key(Qt::Key_Z, "z", {.command = true}));
    EXPECT_EQ(w.clipById("A").subclips.size(), 2u);
}

}  // namespace
}  // namespace dorvik
