/*
 * Builds the two key tables out of rows that pair the texts shown for a shortcut with the bindings
 * that answer it. Both tables open with the same playback rows; the review table adds ratings,
 * flags and subclip keys, the reframe table its trim and pan marks. A binding carries a command
 * and an int argument whose meaning depends on that command. Each table is built on first use and
 * kept, and forMode picks the one for a workspace.
 */
#include "workspace/WorkspaceKeys.h"

#include "workspace/ReviewFlag.h"
#include "workspace/Transport.h"

#include <Qt>

namespace dorvik::workspace_keys {
namespace {

using Shift = KeyBinding::Shift;
using Reach = KeyBinding::Reach;

// The action travels as the binding's int argument, so code that handles KeyCommand::transport has
// to cast it back to TransportAction.
KeyBinding transport(int key, TransportAction action, Reach reach = Reach::press) {
    return {key, Shift::any, reach, KeyCommand::transport, int(action)};
}

// The argument stays 0 for commands that take none; for KeyCommand::rate, 0 is a real value that
// clears the rating.
KeyBinding bind(int key, KeyCommand command, Shift shift = Shift::any, Reach reach = Reach::press, int argument = 0) {
    return {key, shift, reach, command, argument};
}

KeyBinding flag(int key, ReviewFlag which) { return bind(key, KeyCommand::toggleFlag, Shift::any, Reach::press, int(which)); }

// Playback has the same keys in both workspaces; the reframe workspace's monitor answers the typed ones
// before any view sees them.
std::vector<KeyRow> playbackRows(Reach typed) {
    // The typed reach goes to Space, J, K, L, comma and period; the arrows keep Reach::press in
    // both tables.
    const QString group = QStringLiteral("Playback");
    return {
        {group, {"Space"}, QStringLiteral("Play / pause"), {transport(Qt::Key_Space, TransportAction::playPause, typed)}},
        {group,
         {"J", "K", "L"},
         QStringLiteral("Shuttle back / pause / forward"),
         {transport(Qt::Key_J, TransportAction::shuttleBack, typed), transport(Qt::Key_K, TransportAction::stop, typed),
          transport(Qt::Key_L, TransportAction::shuttleForward, typed)}},
        {group,
         {",", "."},
         QStringLiteral("Step one frame"),
         {transport(Qt::Key_Comma, TransportAction::stepBack, typed),
          transport(Qt::Key_Period, TransportAction::stepForward, typed)}},
        {group,
         {QStringLiteral("←"), QStringLiteral("→")},
         QStringLiteral("Seek ∓5 seconds"),
         {transport(Qt::Key_Left, TransportAction::jumpBack), transport(Qt::Key_Right, TransportAction::jumpForward)}},
    };
}

KeyTable makeReview() {
    KeyTable table{playbackRows(Reach::press)};
    const QString rate = QStringLiteral("Rate & flag");
    std::vector<KeyBinding> ratings;
    // Qt numbers the digit keys in sequence, so Qt::Key_0 + r is the key of digit r: r = 3 binds
    // Key_3 with argument 3. The five bindings share one row, shown as a range.
    for (int r = 1; r <= 5; ++r) ratings.push_back(bind(Qt::Key_0 + r, KeyCommand::rate, Shift::any, Reach::press, r));
    const QString subclips = QStringLiteral("Subclips & trim");
    std::vector<KeyRow> rows = {
        {rate, {"0"}, QStringLiteral("Clear rating"), {bind(Qt::Key_0, KeyCommand::rate, Shift::any, Reach::press, 0)}},
        {rate, {"1", QStringLiteral("–"), "5"}, QStringLiteral("Set rating"), ratings},
        {rate, {"F"}, QStringLiteral("Favorite"), {flag(Qt::Key_F, ReviewFlag::favorite)}},
        {rate, {"S"}, QStringLiteral("Select for Output"), {flag(Qt::Key_S, ReviewFlag::select)}},
        {rate, {"R"}, QStringLiteral("Reviewed"), {flag(Qt::Key_R, ReviewFlag::reviewed)}},
        {rate, {"X"}, QStringLiteral("Reject"), {flag(Qt::Key_X, ReviewFlag::reject)}},
        {rate, {"W"}, QStringLiteral("Mark Speech (enables transcribe)"), {flag(Qt::Key_W, ReviewFlag::speech)}},
        {subclips,
         {"I", "O"},
         QStringLiteral("Set in / out point"),
         {bind(Qt::Key_I, KeyCommand::markIn, Shift::without), bind(Qt::Key_O, KeyCommand::markOut, Shift::without)}},
        {subclips,
         {QStringLiteral("Shift+I"), QStringLiteral("Shift+O")},
         QStringLiteral("Nudge in / out"),
         {bind(Qt::Key_I, KeyCommand::nudgeIn, Shift::with), bind(Qt::Key_O, KeyCommand::nudgeOut, Shift::with)}},
        {subclips,
         {"[", "]"},
         QStringLiteral("Seek to in / out"),
         {bind(Qt::Key_BracketLeft, KeyCommand::seekToIn), bind(Qt::Key_BracketRight, KeyCommand::seekToOut)}},
        {subclips,
         {QStringLiteral("Enter")},
         QStringLiteral("Apply trim / make subclip"),
         {bind(Qt::Key_Return, KeyCommand::applyOrMakeSubclip), bind(Qt::Key_Enter, KeyCommand::applyOrMakeSubclip)}},
        // Delete (Backspace) and Forward Delete act on whatever is selected, before any view sees them.
        {subclips,
         {QStringLiteral("Backspace")},
         QStringLiteral("Delete subclip / reject clip"),
         {bind(Qt::Key_Backspace, KeyCommand::deleteOrReject, Shift::any, Reach::monitor),
          bind(Qt::Key_Delete, KeyCommand::deleteOrReject, Shift::any, Reach::monitor)}},
        // The monitor takes Esc over a multi-selection; otherwise it reaches the focused content.
        {subclips,
         {QStringLiteral("Esc")},
         QStringLiteral("Exit subclip / clear selection"),
         {bind(Qt::Key_Escape, KeyCommand::clearMultiSelection, Shift::any, Reach::monitor),
          bind(Qt::Key_Escape, KeyCommand::exitSubclipOrClearMarks)}},
    };
    // Appended after the playback rows already in the table, so the order is playback, rating and
    // flags, then subclips and trim.
    table.rows.insert(table.rows.end(), rows.begin(), rows.end());
    return table;
}

KeyTable makeReframe() {
    // The reframe keys act without a selected clip: the monitor answers all but the arrows.
    KeyTable table{playbackRows(Reach::both)};
    const QString group = QStringLiteral("Reframe");
    table.rows.push_back({group,
                          {"I", "O"},
                          QStringLiteral("Mark reframe in / out"),
                          {bind(Qt::Key_I, KeyCommand::reframeTrimIn, Shift::any, Reach::both),
                           bind(Qt::Key_O, KeyCommand::reframeTrimOut, Shift::any, Reach::both)}});
    // S also selects a clip in the review table; the two meanings do not clash because forMode
    // returns one table at a time.
    table.rows.push_back({group,
                          {"S", "E"},
                          QStringLiteral("Set pan Start / End"),
                          {bind(Qt::Key_S, KeyCommand::panStart, Shift::any, Reach::both),
                           bind(Qt::Key_E, KeyCommand::panEnd, Shift::any, Reach::both)}});
    return table;
}

}  // namespace

const KeyTable& review() {
    // A function-local static is initialised once, on the first call, so the reference, and the
    // pointer forMode returns, stay valid while the program runs.
    static const KeyTable table = makeReview();
    return table;
}

const KeyTable& reframe() {
    static const KeyTable table = makeReframe();
    return table;
}

const KeyTable* forMode(DorvikMode mode) {
    // There is no default case, so a compiler that checks enum switches can point out a mode added
    // later.
    switch (mode) {
        case DorvikMode::review: return &review();
        case DorvikMode::reframe: return &reframe();
        case DorvikMode::transcript:
        case DorvikMode::color: return nullptr;
    }
    // Reached only by a value outside the named modes; it is treated as a workspace without keys.
    return nullptr;
}

}  // namespace dorvik::workspace_keys
