#include "workspace/WorkspaceKeys.h"

#include "FakeKeyPlayer.h"
#include "WorkspaceRig.h"
#include "workspace/ReviewKeyHandler.h"
#include "transcript_ui/TranscriptTexts.h"
#include "workspace/ShortcutSheet.h"

#include <QKeySequence>
#include <gtest/gtest.h>

#include <deque>

namespace dorvik {
namespace {

using namespace workspace_test;

// The stroke a binding stands for: its key, what it types, and Shift when the binding asks for it.
KeyStroke strokeFor(const KeyBinding& binding) {
    KeyStroke k;
    k.key = binding.key;
    if (binding.key >= 0x20 && binding.key <= 0x7e) k.charactersIgnoringModifiers = QString(QChar(binding.key)).toLower();
    k.characters = k.charactersIgnoringModifiers;
    k.modifiers.shift = binding.shift == KeyBinding::Shift::with;
    return k;
}

// The window over clip A (one subclip) and clip B, its key handler with every hook counting its calls.
struct Keys {
    WorkspaceRig w{{clip("A", {sub("a1", 1, 2, 4)}), clip("B")}};
    test::FakeKeyPlayer player;
    ReviewKeyHandler keys{w.view, player};
    int hookCalls = 0;
    std::deque<std::function<void()>> posted;

    Keys() {
        ReviewKeyHandler::Hooks h;
        const auto count = [this] { return [this] { ++hookCalls; }; };
        h.applyRating = [this](int, const std::string&) { ++hookCalls; };
        h.toggleFlag = [this](ReviewFlag, const std::string&) { ++hookCalls; };
        h.applyDraftRange = [this](const VideoItem&, const std::string&) { ++hookCalls; };
        h.confirmDeleteOrReject = h.nudgeDraftIn = h.nudgeDraftOut = h.addSubclipFromDraft = count();
        h.seekToDraftIn = h.seekToDraftOut = h.setReframeTrimInHere = h.setReframeTrimOutHere = count();
        h.setPanStart = h.setPanEnd = count();
        keys.setHooks(std::move(h));
        keys.setScheduler([this](std::function<void()> f) { posted.push_back(std::move(f)); });
        w.view.reviewState().setSelectedVideoId("A");
        // Something for every command to change: marks to clear, a multi-selection, a subclip to leave.
        w.view.draft().setMarks(1, 3);
        w.view.selection().multiSelectedClipIds.set({"B"});
    }

    // Whether the stroke reached the binding's command: a hook ran, the player moved or the window's
    // marks or selection changed.
    bool dispatches(const KeyBinding& binding) {
        const auto marks = w.view.draft().marks();
        const auto selected = w.view.selection().multiSelectedClipIds();
        const int calls = hookCalls;
        const std::size_t moves = player.moves.size();
        const KeyStroke stroke = strokeFor(binding);
        bool handled = false;
        if (binding.monitored()) {
            handled = keys.handleMonitoredKeyDown(stroke);
            while (!posted.empty()) {
                auto f = std::move(posted.front());
                posted.pop_front();
                f();
            }
        } else {
            handled = keys.handleKeyPress(stroke) == ReviewKeyHandler::Result::handled;
        }
        const bool acted = hookCalls != calls || player.moves.size() != moves || player.rate != 0 ||
                           !(w.view.draft().marks() == marks) || w.view.selection().multiSelectedClipIds() != selected;
        return handled && acted;
    }
};

TEST(WorkspaceKeys, EveryRowOfEachTableDispatches) {
    for (DorvikMode mode : {DorvikMode::review, DorvikMode::reframe}) {
        const KeyTable& table = *workspace_keys::forMode(mode);
        for (const KeyRow& row : table.rows) {
            ASSERT_FALSE(row.bindings.empty()) << row.description.toStdString();
            for (const KeyBinding& binding : row.bindings) {
                Keys k;
                k.w.view.reviewState().setDorvikMode(mode);
                EXPECT_TRUE(k.dispatches(binding))
                    << int(mode) << " " << row.description.toStdString() << " key " << binding.key;
            }
        }
    }
}

TEST(WorkspaceKeys, NoTwoRowsOfAWorkspaceShareAKey) {
    for (const KeyTable* table : {&workspace_keys::review(), &workspace_keys::reframe()}) {
        for (std::size_t a = 0; a < table->rows.size(); ++a)
            for (std::size_t b = a + 1; b < table->rows.size(); ++b)
                for (const KeyBinding& x : table->rows[a].bindings)
                    for (const KeyBinding& y : table->rows[b].bindings)
                        EXPECT_FALSE(x.collidesWith(y)) << table->rows[a].description.toStdString() << " / "
                                                       << table->rows[b].description.toStdString();
    }
    EXPECT_EQ(workspace_keys::forMode(DorvikMode::color), nullptr);
    EXPECT_EQ(workspace_keys::forMode(DorvikMode::transcript), nullptr);
}

// Every key the sheet lists is one a workspace answers: the rows of the review and reframe key tables under
// their own groups (the reframe table's playback rows are the review table's), and the transcript's search
// key as the transcript workspace binds it.
TEST(WorkspaceKeys, TheSheetListsTheKeysTheWorkspacesAnswer) {
    const auto& groups = keyboardShortcutGroups();
    auto listed = [&](const KeyRow& keyRow) {
        for (const ShortcutGroup& group : groups)
            for (const ShortcutRow& row : group.items)
                if (group.title == keyRow.group && row.keys == keyRow.caps && row.desc == keyRow.description) return true;
        return false;
    };
    std::size_t tableRows = 0;
    for (const KeyTable* table : {&workspace_keys::review(), &workspace_keys::reframe()})
        for (const KeyRow& row : table->rows) {
            EXPECT_TRUE(listed(row)) << row.group.toStdString() << ": " << row.description.toStdString();
            if (row.group != QStringLiteral("Playback") || table == &workspace_keys::review()) ++tableRows;
        }
    std::size_t sheetRows = 0;
    for (const ShortcutGroup& group : groups)
        if (group.title != QStringLiteral("Select & edit") && group.title != QStringLiteral("Project"))
            sheetRows += group.items.size();
    EXPECT_EQ(sheetRows, tableRows) << "no key table row is listed twice, and none is made up";

    const ShortcutRow* search = nullptr;
    for (const ShortcutGroup& group : groups)
        for (const ShortcutRow& row : group.items)
            if (row.desc == QStringLiteral("Search transcript")) search = &row;
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->keys.size(), 1);
    EXPECT_EQ(QKeySequence(search->keys.front()), QKeySequence(transcript_texts::kFocusSearchKey));
}

}  // namespace
}  // namespace dorvik
