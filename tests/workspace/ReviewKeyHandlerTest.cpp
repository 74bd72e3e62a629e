/*
 * Feeds made-up key strokes to the keyboard handler and checks which action each one causes. Two
 * entry points are driven: the monitored key-down, which returns whether it takes the key, and the
 * ordinary key press, which returns handled or ignored. Actions taken by the monitor go to a
 * scheduler and run when the test drains its queue, while key-press actions run at once. Hooks and
 * the fake player record plain strings, so most expectations compare short lists of text.
 * Workspace mode, selected clip, modifiers, text focus and auto-repeat decide the outcome.
 */
#include "workspace/ReviewKeyHandler.h"

#include "FakeKeyPlayer.h"
#include "WorkspaceRig.h"
#include "store/ClipEdits.h"

#include <gtest/gtest.h>

#include <deque>

namespace dorvik {
namespace {

using namespace workspace_test;
using Result = ReviewKeyHandler::Result;

// Gives the word that appears in the log strings. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a newly added flag; "?" covers a value outside
// the list.
const char* flagName(ReviewFlag flag) {
    switch (flag) {
        case ReviewFlag::favorite: return "favorite";
        case ReviewFlag::select: return "select";
        case ReviewFlag::reviewed: return "reviewed";
        case ReviewFlag::reject: return "reject";
        case ReviewFlag::speech: return "speech";
    }
    return "?";
}

// The text goes into both character fields, so these strokes cannot show which of the two the
// handler reads. Keys without text, such as the arrows and Backspace, leave both empty.
KeyStroke press(int key, QString text = {}, KeyModifiers modifiers = {}) {
    KeyStroke k;
    k.key = key;
    k.characters = text;
    k.charactersIgnoringModifiers = text;
    k.modifiers = modifiers;
    return k;
}

KeyStroke letter(char c, KeyModifiers modifiers = {}) {
    // Qt's letter codes run consecutively from Key_A, so 'f' gives Key_A + 5, which is Key_F. The
    // argument must be a lower-case a to z; Shift changes the text to "F" but not the key code.
    const int key = Qt::Key_A + (c - 'a');
    const QString text = modifiers.shift ? QString(QChar(c).toUpper()) : QString(QChar(c));
    return press(key, text, modifiers);
}

constexpr KeyModifiers kShift{.shift = true};
// Ctrl in these tests is the command field. The control field is a separate one, and the review
// table uses it to show that such a stroke is ignored.
constexpr KeyModifiers kCtrl{.command = true};

// The window over clip A (two subclips) and clip B, with every hook recording what it was asked.
struct KeysFixture : ::testing::Test {
    WorkspaceRig w{{clip("A", {sub("a1", 1, 2, 4), sub("a2", 2, 6, 8)}), clip("B")}};
    test::FakeKeyPlayer player;
    // Built from w.view and player, so both have to stay declared above it.
    ReviewKeyHandler keys{w.view, player};
    std::vector<std::string> log;
    // Holds the work the handler defers, which lets a test look at the state between the key event
    // and its action.
    std::deque<std::function<void()>> posted;
    // Read through a lambda at each query, so a test can change it midway without installing the
    // callback again.
    bool typing = false;

    KeysFixture() {
        ReviewKeyHandler::Hooks h;
        h.applyRating = [this](int r, const std::string& id) { log.push_back("rating " + std::to_string(r) + " " + id); };
        h.toggleFlag = [this](ReviewFlag f, const std::string& id) { log.push_back(std::string("flag ") + flagName(f) + " " + id); };
        h.confirmDeleteOrReject = [this] { log.push_back("confirmDeleteOrReject"); };
        // Builds a hook that logs its own name. The inner lambda keeps only the pointer, which
        // works because each name passed below is a string literal and lives for the whole run.
        const auto named = [this](const char* name) { return [this, name] { log.emplace_back(name); }; };
        h.nudgeDraftIn = named("nudgeDraftIn");
        h.nudgeDraftOut = named("nudgeDraftOut");
        h.addSubclipFromDraft = named("addSubclipFromDraft");
        h.applyDraftRange = [this](const VideoItem& c, const std::string& id) { log.push_back("applyDraftRange " + c.id + " " + id); };
        h.seekToDraftIn = named("seekToDraftIn");
        h.seekToDraftOut = named("seekToDraftOut");
        h.setReframeTrimInHere = named("trimIn");
        h.setReframeTrimOutHere = named("trimOut");
        h.setPanStart = named("panStart");
        h.setPanEnd = named("panEnd");
        keys.setHooks(std::move(h));
        keys.setTextInputFocused([this] { return typing; });
        keys.setScheduler([this](std::function<void()> f) { posted.push_back(std::move(f)); });
    }
    void selectA() { w.view.reviewState().setSelectedVideoId("A"); }
    void runPosted() {
        // Each function leaves the queue before it runs, so work that it posts itself is picked up
        // by the same loop.
        while (!posted.empty()) {
            auto f = std::move(posted.front());
            posted.pop_front();
            f();
        }
    }
    // Hook entries come first and player moves after them, whatever order they happened in, so one
    // call cannot prove the order between the two kinds. Both lists are emptied, and the next
    // check sees only new entries.
    std::vector<std::string> takeLog() {
        std::vector<std::string> all = std::move(log);
        all.insert(all.end(), player.moves.begin(), player.moves.end());
        log.clear();
        player.moves.clear();
        return all;
    }
};

TEST_F(KeysFixture, TheReviewTableInEveryWorkspaceButReframe) {
    struct Case {
        KeyStroke key;
        std::vector<std::string> effect;  // empty: ignored
    };
    const Case table[] = {
        {press(Qt::Key_Space, " "), {"rate 1"}},
        {letter('k'), {"rate 0"}},
        {letter('j'), {"rate -1"}},
        {letter('l'), {"rate 1"}},
        {press(Qt::Key_Comma, ","), {"step -1"}},
        {press(Qt::Key_Period, "."), {"step 1"}},
        {press(Qt::Key_Left), {"seek 7.000000"}},
        {press(Qt::Key_Right), {"seek 17.000000"}},
        {letter('i', kShift), {"nudgeDraftIn"}},
        {letter('o', kShift), {"nudgeDraftOut"}},
        {press(Qt::Key_Return, "\r"), {"addSubclipFromDraft"}},
        {press(Qt::Key_Enter, "\r"), {"addSubclipFromDraft"}},
        {press(Qt::Key_BracketLeft, "["), {"seekToDraftIn"}},
        {press(Qt::Key_BracketRight, "]"), {"seekToDraftOut"}},
        {press(Qt::Key_0, "0"), {"rating 0 A"}},
        {press(Qt::Key_3, "3"), {"rating 3 A"}},
        {press(Qt::Key_5, "5"), {"rating 5 A"}},
        {press(Qt::Key_6, "6"), {}},
        {press(Qt::Key_9, "9"), {}},
        {letter('f'), {"flag favorite A"}},
        {letter('s'), {"flag select A"}},
        {letter('r'), {"flag reviewed A"}},
        {letter('x'), {"flag reject A"}},
        {letter('w'), {"flag speech A"}},
        {letter('x', kShift), {"flag reject A"}},
        {letter('q'), {}},
        {letter('e'), {}},
        {letter('f', {.option = true}), {}},
        {letter('f', {.control = true}), {}},
        {letter('r', kCtrl), {}},
    };
    selectA();
    for (DorvikMode mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::color}) {
        w.view.reviewState().setDorvikMode(mode);
        for (const Case& c : table) {
            // Reset before each press because the result depends on both values: from 12 the
            // arrows seek to 12 - 5 = 7 and 12 + 5 = 17, and Space gives rate 1 from a stopped
            // player.
            player.time = 12;
            player.rate = 0;
            const Result result = keys.handleKeyPress(c.key);
            EXPECT_EQ(result, c.effect.empty() ? Result::ignored : Result::handled) << c.key.characters.toStdString();
            EXPECT_EQ(takeLog(), c.effect) << c.key.characters.toStdString() << " key " << c.key.key;
            // Nothing a monitor should take: these keys pass it.
            EXPECT_FALSE(keys.handleMonitoredKeyDown(c.key));
        }
    }
    // The monitor declined each of these keys, so it must not have queued an action for any of
    // them either.
    EXPECT_TRUE(posted.empty());
}

TEST_F(KeysFixture, WithoutASelectedClipOnlyTheSheetAndUndoAct) {
    w.view.reviewState().setDorvikMode(DorvikMode::review);
    // These keys work on the selected clip or its draft marks. With no clip selected and the sheet
    // closed, even Esc has nothing to act on and is reported as ignored.
    for (const KeyStroke& k : {press(Qt::Key_Space, " "), letter('l'), press(Qt::Key_3, "3"), letter('i'),
                               press(Qt::Key_Return, "\r"), press(Qt::Key_Escape)})
        EXPECT_EQ(keys.handleKeyPress(k), Result::ignored);
    EXPECT_TRUE(takeLog().empty());

    // "?" toggles the sheet before any modifier or selection test; Esc closes it; other keys still act.
    EXPECT_EQ(keys.handleKeyPress(press(Qt::Key_Question, "?", kShift)), Result::handled);
    EXPECT_TRUE(w.view.flags().showShortcuts());
    selectA();
    // Space still starts playback with the sheet open and does not close it. The Esc that follows
    // is spent on the sheet.
    EXPECT_EQ(keys.handleKeyPress(press(Qt::Key_Space, " ")), Result::handled);
    EXPECT_TRUE(w.view.flags().showShortcuts());
    EXPECT_EQ(keys.handleKeyPress(press(Qt::Key_Escape)), Result::handled);
    EXPECT_FALSE(w.view.flags().showShortcuts());
    keys.handleKeyPress(press(Qt::Key_Question, "?", kShift));
    keys.handleKeyPress(press(Qt::Key_Question, "?", kShift));
    EXPECT_FALSE(w.view.flags().showShortcuts());
}

TEST_F(KeysFixture, UndoAndRedoInEveryWorkspaceAndSelectAllOnlyInReview) {
    // Gives undo something to work on: B goes from 0 to 4. Each pass undoes to 0 and redoes to 4,
    // which leaves the same single step ready for the next mode.
    w.rig.store.apply(clip_edits::setRating("B", 4));
    for (DorvikMode mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color}) {
        w.view.reviewState().setDorvikMode(mode);
        EXPECT_EQ(keys.handleKeyPress(letter('z', kCtrl)), Result::handled);
        EXPECT_EQ(w.clipById("B").rating, 0);
        EXPECT_EQ(keys.handleKeyPress(letter('z', {.command = true, .shift = true})), Result::handled);
        EXPECT_EQ(w.clipById("B").rating, 4);
        // Option together with Ctrl+Z is neither undo nor redo, so the rating has to stay at 4.
        EXPECT_EQ(keys.handleKeyPress(letter('z', {.command = true, .option = true})), Result::ignored);
        EXPECT_EQ(w.clipById("B").rating, 4);
        if (mode != DorvikMode::review) {
            EXPECT_EQ(keys.handleKeyPress(letter('a', kCtrl)), Result::ignored);
        }
    }
    EXPECT_FALSE(w.view.hasMultiSelection());

    w.view.reviewState().setDorvikMode(DorvikMode::review);
    EXPECT_EQ(keys.handleKeyPress(letter('a', {.command = true, .shift = true})), Result::ignored);
    EXPECT_FALSE(w.view.hasMultiSelection());
    // Select all takes clips and their subclips together. The Ctrl+Shift+A stroke is tried first,
    // while the selection is still empty, so that a wrong match would show.
    EXPECT_EQ(keys.handleKeyPress(letter('a', kCtrl)), Result::handled);
    EXPECT_EQ(w.view.selection().multiSelectedClipIds(), (std::set<std::string>{"A", "B"}));
    EXPECT_EQ(w.view.selection().multiSelectedSubclipIds(), (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(keys.handleKeyPress(letter('k', kCtrl)), Result::ignored);
}

TEST_F(KeysFixture, MarksEnterAndEscape) {
    selectA();
    // I, O, then I later: the in mark lands after the out mark, unclamped.
    player.time = 3;
    keys.handleKeyPress(letter('i'));
    player.time = 5;
    keys.handleKeyPress(letter('o'));
    player.time = 7;
    keys.handleKeyPress(letter('i'));
    EXPECT_EQ(w.view.draft().in(), 7);
    EXPECT_EQ(w.view.draft().out(), 5);

    // Esc without an active subclip clears both marks.
    keys.handleKeyPress(press(Qt::Key_Escape));
    EXPECT_FALSE(w.view.draft().in());
    EXPECT_FALSE(w.view.draft().out());

    // While editing a subclip, Enter writes the marks into it and Esc leaves it.
    w.view.enterSubclip(w.clipById("A").subclips[1]);
    // subclips[1] is a2, so the hook must receive clip A and id a2. The hook only logs, which
    // leaves a2 active for the Esc below.
    keys.handleKeyPress(press(Qt::Key_Return, "\r"));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"applyDraftRange A a2"});
    // One Esc does two things while a subclip is being edited: it clears the active id and also
    // the draft marks.
    keys.handleKeyPress(press(Qt::Key_Escape));
    EXPECT_FALSE(w.view.selection().activeSubclipId());
    EXPECT_FALSE(w.view.draft().in());

    // A stale active id (its clip is not the selected one) makes a new subclip instead.
    w.view.selection().activeSubclipId.set("gone");
    // Neither id exists in the project, so there is no subclip to write the marks into and Enter
    // takes the add path.
    w.view.reviewState().setSelectedVideoId("nothing-matches");
    keys.handleKeyPress(press(Qt::Key_Return, "\r"));
    EXPECT_EQ(takeLog(), std::vector<std::string>{"addSubclipFromDraft"});
}

TEST_F(KeysFixture, TextControlsAndAutoRepeatKeepKeysFromTheHandler) {
    selectA();
    typing = true;
    // Outside a text control each of these does something: playback, the sheet, a rating, undo or
    // a delete. While typing, both layers must let them through so that the control receives them.
    for (const KeyStroke& k : {letter('j'), press(Qt::Key_Question, "?"), press(Qt::Key_3, "3"),
                               press(Qt::Key_Space, " "), letter('z', kCtrl), press(Qt::Key_Backspace)}) {
        EXPECT_EQ(keys.handleKeyPress(k), Result::ignored);
        EXPECT_FALSE(keys.handleMonitoredKeyDown(k));
    }
    // Reframe is the mode in which the monitor takes J, so this shows that text focus is respected
    // there as well.
    w.view.reviewState().setDorvikMode(DorvikMode::reframe);
    EXPECT_FALSE(keys.handleMonitoredKeyDown(letter('j')));
    EXPECT_FALSE(w.view.flags().showShortcuts());
    EXPECT_TRUE(takeLog().empty());
    EXPECT_TRUE(posted.empty());

    // Holding comma in review steps once: the handler leaves repeats alone.
    typing = false;
    w.view.reviewState().setDorvikMode(DorvikMode::review);
    KeyStroke held = press(Qt::Key_Comma, ",");
    keys.handleKeyPress(held);
    // Three strokes of the same key give one step, because the two marked as repeats are ignored.
    // The Reframe monitor treats repeats differently and steps on each.
    held.isAutoRepeat = true;
    EXPECT_EQ(keys.handleKeyPress(held), Result::ignored);
    EXPECT_EQ(keys.handleKeyPress(held), Result::ignored);
    EXPECT_EQ(takeLog(), std::vector<std::string>{"step -1"});
}

TEST_F(KeysFixture, TheMonitorTakesDeleteAlwaysAndEscapeOverAMultiSelectionInReview) {
    w.view.reviewState().setDorvikMode(DorvikMode::review);
    // Nothing selected: Delete is still swallowed; the edit decides there is nothing to ask.
    EXPECT_TRUE(keys.handleMonitoredKeyDown(press(Qt::Key_Backspace)));
    // True means the key was taken, not that anything has happened yet. Both strokes are queued
    // separately, so draining the queue asks twice.
    EXPECT_TRUE(keys.handleMonitoredKeyDown(press(Qt::Key_Delete)));
    EXPECT_TRUE(log.empty());  // acts after the event, not in it
    runPosted();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"confirmDeleteOrReject", "confirmDeleteOrReject"}));
    // Ctrl makes the monitor pass Backspace on, while Shift makes no difference to it.
    EXPECT_FALSE(keys.handleMonitoredKeyDown(press(Qt::Key_Backspace, {}, kCtrl)));
    EXPECT_TRUE(keys.handleMonitoredKeyDown(press(Qt::Key_Backspace, {}, kShift)));
    runPosted();
    takeLog();

    EXPECT_FALSE(keys.handleMonitoredKeyDown(press(Qt::Key_Escape)));
    // Sets up two things Esc could leave: a multi-selection holding B, and subclip a1 of clip A
    // being edited.
    w.view.selection().multiSelectedClipIds.set({"B"});
    selectA();
    w.view.enterSubclip(w.clipById("A").subclips[0]);
    EXPECT_TRUE(keys.handleMonitoredKeyDown(press(Qt::Key_Escape)));
    // The key has been taken but the selection is still there; it goes only when the queued action
    // runs.
    EXPECT_TRUE(w.view.hasMultiSelection());
    runPosted();
    EXPECT_FALSE(w.view.hasMultiSelection());
    // The first Esc only cleared the multi-selection; the next one reaches the handler and leaves the subclip.
    EXPECT_EQ(w.view.selection().activeSubclipId(), "a1");
    EXPECT_FALSE(keys.handleMonitoredKeyDown(press(Qt::Key_Escape)));
    keys.handleKeyPress(press(Qt::Key_Escape));
    EXPECT_FALSE(w.view.selection().activeSubclipId());

    // In these two modes the monitor takes none of the three keys. The multi-selection is set
    // again in each pass to show that even Esc, which review would take here, goes through.
    for (DorvikMode mode : {DorvikMode::transcript, DorvikMode::color}) {
        w.view.reviewState().setDorvikMode(mode);
        w.view.selection().multiSelectedClipIds.set({"B"});
        for (const KeyStroke& k : {press(Qt::Key_Backspace), press(Qt::Key_Escape), press(Qt::Key_Space, " ")})
            EXPECT_FALSE(keys.handleMonitoredKeyDown(k));
    }
    EXPECT_TRUE(posted.empty());
}

TEST_F(KeysFixture, ReframeKeysThroughBothLayers) {
    w.view.reviewState().setDorvikMode(DorvikMode::reframe);
    // The monitor: either case, Shift allowed, no selected clip needed, the action after the event.
    struct Case {
        KeyStroke key;
        const char* effect;
    };
    const Case monitored[] = {
        {press(Qt::Key_Space, " "), "rate 1"},  {letter('j'), "rate -1"},     {letter('k'), "rate 0"},
        {letter('l'), "rate 1"},                {press(Qt::Key_Comma, ","), "step -1"},
        {press(Qt::Key_Period, "."), "step 1"}, {letter('i', kShift), "trimIn"}, {letter('o'), "trimOut"},
        {letter('s'), "panStart"},              {letter('e', kShift), "panEnd"},
    };
    // Each key must be taken with nothing logged yet, and its action must appear after the queue
    // is drained. The rate goes back to 0 each time because Space depends on it.
    for (const Case& c : monitored) {
        player.rate = 0;
        EXPECT_TRUE(keys.handleMonitoredKeyDown(c.key)) << c.effect;
        EXPECT_TRUE(takeLog().empty());
        runPosted();
        EXPECT_EQ(takeLog(), std::vector<std::string>{c.effect});
    }
    for (const KeyStroke& k : {letter('f'), press(Qt::Key_Left), press(Qt::Key_3, "3"), letter('j', kCtrl),
                               letter('j', {.option = true}), press(Qt::Key_Backspace)})
        EXPECT_FALSE(keys.handleMonitoredKeyDown(k));

    // Holding comma steps on every repeat through the monitor.
    KeyStroke held = press(Qt::Key_Comma, ",");
    // Both strokes are marked as repeats and both are taken, so two steps are queued, where the
    // key-press path in review would ignore them.
    held.isAutoRepeat = true;
    EXPECT_TRUE(keys.handleMonitoredKeyDown(held));
    EXPECT_TRUE(keys.handleMonitoredKeyDown(held));
    runPosted();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"step -1", "step -1"}));

    // The key-press table (seen without the monitor, or for the arrows) needs a selected clip.
    EXPECT_EQ(keys.handleKeyPress(press(Qt::Key_Right)), Result::ignored);
    selectA();
    player.time = 12;
    const Case pressed[] = {
        {press(Qt::Key_Right), "seek 17.000000"}, {press(Qt::Key_Space, " "), "rate 1"},
        {letter('i', kShift), "trimIn"},          {letter('o'), "trimOut"},
        {letter('s'), "panStart"},                {letter('e'), "panEnd"},
    };
    // The queue is not drained in this loop, because handleKeyPress has already run the action by
    // the time it returns.
    for (const Case& c : pressed) {
        player.rate = 0;
        EXPECT_EQ(keys.handleKeyPress(c.key), Result::handled) << c.effect;
        EXPECT_EQ(takeLog(), std::vector<std::string>{c.effect});
    }
    // These keys act in the review table. A is still selected, so it is the Reframe mode, not a
    // missing clip, that makes them ignored.
    for (const KeyStroke& k : {letter('f'), press(Qt::Key_3, "3"), press(Qt::Key_Return, "\r"), letter('x')})
        EXPECT_EQ(keys.handleKeyPress(k), Result::ignored);
    EXPECT_TRUE(takeLog().empty());
}

}  // namespace
}  // namespace dorvik
