#pragma once
// The workspace window's two layers of keys. The key-press handler gets the keys that reach the workspace
// content while it has focus: the shortcuts sheet, undo and redo, select all, and the review table
// (transport, marks, subclips, ratings, flags) or the reframe table. The key monitor sees every key-down of
// the application first, auto-repeats included, and may swallow it: the Delete keys and Escape over a
// multi-selection in review, and the reframe workflow's keys. Both step aside while the user types into a
// text control. What each key does comes from the workspaces' key tables (WorkspaceKeys), which the
// shortcuts sheet lists too. The handler keeps no state; it acts on the window, its edits and the player.
#include "workspace/KeyStroke.h"
#include "workspace/KeyTable.h"
#include "workspace/ReviewFlag.h"

#include <functional>
#include <string>

namespace dorvik {

class KeyPlayer;
class ProjectLoadedView;
class ReviewEdits;
struct VideoItem;

class ReviewKeyHandler {
public:
    enum class Result { handled, ignored };

    // What the review edits, the subclip editor and the reframe workspace do for keys; an unset hook
    // does nothing (the reframe hooks stay unset until that workspace exists).
    struct Hooks {
        std::function<void(int rating, const std::string& clipId)> applyRating;
        std::function<void(ReviewFlag flag, const std::string& clipId)> toggleFlag;
        std::function<void()> confirmDeleteOrReject;
        std::function<void()> nudgeDraftIn, nudgeDraftOut;
        std::function<void()> addSubclipFromDraft;
        std::function<void(const VideoItem& clip, const std::string& subclipId)> applyDraftRange;
        std::function<void()> seekToDraftIn, seekToDraftOut;
        std::function<void()> setReframeTrimInHere, setReframeTrimOutHere;
        std::function<void()> setPanStart, setPanEnd;
    };

    ReviewKeyHandler(ProjectLoadedView& view, KeyPlayer& player);

    // Replaces every hook, the edit hooks included: call useEdits after it.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Points the rating, flag and Delete hooks at the window's review edits.
    void useEdits(ReviewEdits& edits);
    // Whether a text control has keyboard focus; without one set, none has.
    void setTextInputFocused(std::function<bool()> test) { isTextInputFocused_ = std::move(test); }
    // Runs a monitored key's action after the event handler has returned. By default it is queued on the
    // GUI thread's event loop.
    void setScheduler(std::function<void(std::function<void()>)> post) { post_ = std::move(post); }

    bool isTextInputFocused() const;
    // The key-down of the focused workspace content; auto-repeats are left alone.
    Result handleKeyPress(const KeyStroke& key);
    // Every key-down of the application, before any view; true swallows it.
    bool handleMonitoredKeyDown(const KeyStroke& key);

private:
    Result handleReviewKey(const KeyStroke& key, const std::string& clipId);
    Result handleReframeKey(const KeyStroke& key);
    // Runs a row's command; false when it does not apply.
    bool run(const KeyBinding& binding, const std::string& clipId);
    void post(std::function<void()> action);

    ProjectLoadedView& view_;
    KeyPlayer& player_;
    Hooks hooks_;
    std::function<bool()> isTextInputFocused_;
    std::function<void(std::function<void()>)> post_;
};

}  // namespace dorvik
