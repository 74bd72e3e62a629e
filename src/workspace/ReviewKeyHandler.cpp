#include "workspace/ReviewKeyHandler.h"

#include "store/ProjectStore.h"
#include "workspace/KeyPlayer.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ReviewEdits.h"
#include "workspace/Transport.h"

#include <QMetaObject>

#include <optional>

namespace dorvik {
namespace {

std::optional<TransportAction> transportKey(int key) {
    switch (key) {
        case Qt::Key_Space: return TransportAction::playPause;
        case Qt::Key_K: return TransportAction::stop;
        case Qt::Key_J: return TransportAction::shuttleBack;
        case Qt::Key_L: return TransportAction::shuttleForward;
        case Qt::Key_Comma: return TransportAction::stepBack;
        case Qt::Key_Period: return TransportAction::stepForward;
        case Qt::Key_Left: return TransportAction::jumpBack;
        case Qt::Key_Right: return TransportAction::jumpForward;
        default: return std::nullopt;
    }
}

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
    if (const std::optional<TransportAction> action = transportKey(key.key)) {
        transport::run(*action, player_);
        return Result::handled;
    }
    const bool shift = key.modifiers.shift;
    switch (key.key) {
        case Qt::Key_I:
            // The in mark may land after the out mark; Enter sorts the two when it makes a subclip.
            if (shift)
                call(hooks_.nudgeDraftIn);
            else
                view_.draft().setMarks(player_.currentSeconds(), view_.draft().out());
            return Result::handled;
        case Qt::Key_O:
            if (shift)
                call(hooks_.nudgeDraftOut);
            else
                view_.draft().setMarks(view_.draft().in(), player_.currentSeconds());
            return Result::handled;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const std::optional<std::string> active = view_.selection().activeSubclipId();
            const ClipList::Ptr clip = view_.selectedVideo();
            if (active && clip) {
                if (hooks_.applyDraftRange) hooks_.applyDraftRange(*clip, *active);
            } else {
                call(hooks_.addSubclipFromDraft);
            }
            return Result::handled;
        }
        case Qt::Key_Escape:
            if (view_.isEditingSubclip())
                view_.exitSubclip();
            else
                view_.draft().setMarks(std::nullopt, std::nullopt);
            return Result::handled;
        case Qt::Key_BracketLeft: call(hooks_.seekToDraftIn); return Result::handled;
        case Qt::Key_BracketRight: call(hooks_.seekToDraftOut); return Result::handled;
        case Qt::Key_0:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
        case Qt::Key_5:
            if (hooks_.applyRating) hooks_.applyRating(key.key - Qt::Key_0, clipId);
            return Result::handled;
        // R, X and W have no subclip form: with a subclip active they act on its clip, and with a
        // multi-selection on every member as one undo step, as toggleFlag does for them.
        case Qt::Key_F: return toggle(ReviewFlag::favorite, clipId);
        case Qt::Key_S: return toggle(ReviewFlag::select, clipId);
        case Qt::Key_R: return toggle(ReviewFlag::reviewed, clipId);
        case Qt::Key_X: return toggle(ReviewFlag::reject, clipId);
        case Qt::Key_W: return toggle(ReviewFlag::speech, clipId);
        default: return Result::ignored;
    }
}

ReviewKeyHandler::Result ReviewKeyHandler::toggle(ReviewFlag flag, const std::string& clipId) {
    if (hooks_.toggleFlag) hooks_.toggleFlag(flag, clipId);
    return Result::handled;
}

ReviewKeyHandler::Result ReviewKeyHandler::handleReframeKey(const KeyStroke& key) {
    if (const std::optional<TransportAction> action = transportKey(key.key)) {
        transport::run(*action, player_);
        return Result::handled;
    }
    switch (key.key) {
        case Qt::Key_I: call(hooks_.setReframeTrimInHere); return Result::handled;
        case Qt::Key_O: call(hooks_.setReframeTrimOutHere); return Result::handled;
        case Qt::Key_S: call(hooks_.setPanStart); return Result::handled;
        case Qt::Key_E: call(hooks_.setPanEnd); return Result::handled;
        default: return Result::ignored;
    }
}

bool ReviewKeyHandler::handleMonitoredKeyDown(const KeyStroke& key) {
    if (isTextInputFocused()) return false;
    // Shift, Caps Lock and the keypad flag of the arrows do not count.
    if (key.modifiers.command || key.modifiers.option || key.modifiers.control) return false;
    switch (view_.reviewState().dorvikMode()) {
        case DorvikMode::review:
            // Delete (Backspace) and Forward Delete are the workspace's whatever is selected.
            if (key.key == Qt::Key_Backspace || key.key == Qt::Key_Delete) {
                post([this] { call(hooks_.confirmDeleteOrReject); });
                return true;
            }
            if (key.key == Qt::Key_Escape && view_.hasMultiSelection()) {
                post([this] { view_.clearMultiSelection(); });
                return true;
            }
            return false;
        case DorvikMode::transcript:
        case DorvikMode::color: return false;
        case DorvikMode::reframe: break;
    }
    // The reframe keys act without a selected clip.
    const QString text = key.charactersIgnoringModifiers.toLower();
    if (text.isEmpty()) return false;
    struct Entry {
        const char* text;
        std::function<void()> action;
    };
    const auto transportAction = [this](TransportAction a) { return [this, a] { transport::run(a, player_); }; };
    const Entry table[] = {
        {" ", transportAction(TransportAction::playPause)},
        {"j", transportAction(TransportAction::shuttleBack)},
        {"k", transportAction(TransportAction::stop)},
        {"l", transportAction(TransportAction::shuttleForward)},
        {",", transportAction(TransportAction::stepBack)},
        {".", transportAction(TransportAction::stepForward)},
        {"i", [this] { call(hooks_.setReframeTrimInHere); }},
        {"o", [this] { call(hooks_.setReframeTrimOutHere); }},
        {"s", [this] { call(hooks_.setPanStart); }},
        {"e", [this] { call(hooks_.setPanEnd); }},
    };
    for (const Entry& entry : table)
        if (text == QLatin1String(entry.text)) {
            post(entry.action);
            return true;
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
