#include "workspace/ReviewKeyHandler.h"

#include "store/ProjectStore.h"
#include "workspace/KeyPlayer.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ReviewEdits.h"
#include "workspace/Transport.h"
#include "workspace/WorkspaceKeys.h"

#include <QMetaObject>

#include <optional>

namespace dorvik {
namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

ReviewKeyHandler::ReviewKeyHandler(ProjectLoadedView& view, KeyPlayer& player) : view_(view), player_(player) {}

void ReviewKeyHandler::useEdits(ReviewEdits& edits) {
    hooks_.applyRating = [&edits](int rating, const std::string& clipId) { edits.applyRating(rating, clipId); };
    hooks_.toggleFlag = [&edits](ReviewFlag flag, const std::string& clipId) { edits.toggleFlag(flag, clipId); };
    hooks_.confirmDeleteOrReject = [&edits] { edits.confirmDeleteOrReject(); };
}

bool ReviewKeyHandler::isTextInputFocused() const { return isTextInputFocused_ && isTextInputFocused_(); }

ReviewKeyHandler::Result ReviewKeyHandler::handleKeyPress(const KeyStroke& key) {
    if (key.isAutoRepeat || isTextInputFocused()) return Result::ignored;
    // The sheet's own key comes before every modifier test.
    if (key.characters == QStringLiteral("?")) {
        view_.flags().showShortcuts.set(!view_.flags().showShortcuts());
        return Result::handled;
    }
    if (view_.flags().showShortcuts() && key.key == Qt::Key_Escape) {
        view_.flags().showShortcuts.set(false);
        return Result::handled;
    }
    const KeyModifiers& m = key.modifiers;
    if (m.command && !m.control && !m.option) {
        if (key.key == Qt::Key_Z) {
            if (m.shift)
                view_.store().redo();
            else
                view_.store().undo();
            return Result::handled;
        }
        if (key.key == Qt::Key_A && view_.reviewState().dorvikMode() == DorvikMode::review && !m.shift) {
            view_.selectAllVisible();
            return Result::handled;
        }
        return Result::ignored;
    }
    if (m.command || m.control || m.option) return Result::ignored;
    // Without a selected clip no key acts, transport included.
    const std::optional<std::string> clipId = view_.reviewState().selectedVideoId();
    if (!clipId) return Result::ignored;
    if (view_.reviewState().dorvikMode() == DorvikMode::reframe) return handleReframeKey(key);
    return handleReviewKey(key, *clipId);
}

ReviewKeyHandler::Result ReviewKeyHandler::handleReviewKey(const KeyStroke& key, const std::string& clipId) {
    const KeyBinding* binding = workspace_keys::review().findPressed(key);
    return binding && run(*binding, clipId) ? Result::handled : Result::ignored;
}

ReviewKeyHandler::Result ReviewKeyHandler::handleReframeKey(const KeyStroke& key) {
    const KeyBinding* binding = workspace_keys::reframe().findPressed(key);
    return binding && run(*binding, {}) ? Result::handled : Result::ignored;
}

bool ReviewKeyHandler::handleMonitoredKeyDown(const KeyStroke& key) {
    if (isTextInputFocused()) return false;
    // Shift, Caps Lock and the keypad flag of the arrows do not count.
    if (key.modifiers.command || key.modifiers.option || key.modifiers.control) return false;
    const KeyTable* table = workspace_keys::forMode(view_.reviewState().dorvikMode());
    const KeyBinding* binding = table ? table->findMonitored(key) : nullptr;
    if (!binding) return false;
    if (binding->command == KeyCommand::clearMultiSelection && !view_.hasMultiSelection()) return false;
    // The action runs after the event handler has returned; the reframe keys act without a selected clip.
    const KeyBinding chosen = *binding;
    post([this, chosen] { run(chosen, {}); });
    return true;
}

bool ReviewKeyHandler::run(const KeyBinding& binding, const std::string& clipId) {
    switch (binding.command) {
        case KeyCommand::transport: transport::run(TransportAction(binding.argument), player_); return true;
        // The in mark may land after the out mark; Enter sorts the two when it makes a subclip.
        case KeyCommand::markIn: view_.draft().setMarks(player_.currentSeconds(), view_.draft().out()); return true;
        case KeyCommand::markOut: view_.draft().setMarks(view_.draft().in(), player_.currentSeconds()); return true;
        case KeyCommand::nudgeIn: call(hooks_.nudgeDraftIn); return true;
        case KeyCommand::nudgeOut: call(hooks_.nudgeDraftOut); return true;
        case KeyCommand::seekToIn: call(hooks_.seekToDraftIn); return true;
        case KeyCommand::seekToOut: call(hooks_.seekToDraftOut); return true;
        case KeyCommand::applyOrMakeSubclip: {
            const std::optional<std::string> active = view_.selection().activeSubclipId();
            const ClipList::Ptr clip = view_.selectedVideo();
            if (active && clip) {
                if (hooks_.applyDraftRange) hooks_.applyDraftRange(*clip, *active);
            } else {
                call(hooks_.addSubclipFromDraft);
            }
            return true;
        }
        case KeyCommand::exitSubclipOrClearMarks:
            if (view_.isEditingSubclip())
                view_.exitSubclip();
            else
                view_.draft().setMarks(std::nullopt, std::nullopt);
            return true;
        case KeyCommand::clearMultiSelection: view_.clearMultiSelection(); return true;
        case KeyCommand::deleteOrReject: call(hooks_.confirmDeleteOrReject); return true;
        case KeyCommand::rate:
            if (hooks_.applyRating) hooks_.applyRating(binding.argument, clipId);
            return true;
        // R, X and W have no subclip form: with a subclip active they act on its clip, and with a
        // multi-selection on every member as one undo step, as toggleFlag does for them.
        case KeyCommand::toggleFlag:
            if (hooks_.toggleFlag) hooks_.toggleFlag(ReviewFlag(binding.argument), clipId);
            return true;
        case KeyCommand::reframeTrimIn: call(hooks_.setReframeTrimInHere); return true;
        case KeyCommand::reframeTrimOut: call(hooks_.setReframeTrimOutHere); return true;
        case KeyCommand::panStart: call(hooks_.setPanStart); return true;
        case KeyCommand::panEnd: call(hooks_.setPanEnd); return true;
    }
    return false;
}

void ReviewKeyHandler::post(std::function<void()> action) {
    if (post_) {
        post_(std::move(action));
        return;
    }
    // Queued on the window, so an action still waiting when the window goes is dropped with it.
    QMetaObject::invokeMethod(&view_, std::move(action), Qt::QueuedConnection);
}

}  // namespace dorvik
