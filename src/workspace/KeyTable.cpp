/*
 * Finds which binding of a key table a key-down reaches. The two routes match differently: the
 * press route compares key codes and the shift rule, while the monitor route compares typed text
 * for printable keys. Both searches go row by row and the first match wins, so collidesWith tells
 * whether two bindings would compete.
 */
#include "workspace/KeyTable.h"

namespace dorvik {
namespace {

// What an unshifted printable key types, lower case; empty for the others (arrows, Enter, Delete, …).
QString typedText(int key) {
    // Letter key codes are the upper-case characters, so 0x41 gives "a"; an arrow's code lies far
    // above 0x7e and gives nothing.
    if (key < 0x20 || key > 0x7e) return {};
    return QString(QChar(key)).toLower();
}

bool shiftMatches(KeyBinding::Shift rule, bool shift) {
    switch (rule) {
        case KeyBinding::Shift::any: return true;
        case KeyBinding::Shift::without: return !shift;
        case KeyBinding::Shift::with: return shift;
    }
    return false;
}

bool shiftsOverlap(KeyBinding::Shift a, KeyBinding::Shift b) {
    return a == KeyBinding::Shift::any || b == KeyBinding::Shift::any || a == b;
}

}  // namespace

bool KeyBinding::matchesPress(const KeyStroke& stroke) const {
    return pressed() && stroke.key == key && shiftMatches(shift, stroke.modifiers.shift);
}

bool KeyBinding::matchesMonitor(const KeyStroke& stroke) const {
    if (!monitored()) return false;
    const QString text = typedText(key);
    if (text.isEmpty()) return stroke.key == key;
    // The shift rule is not consulted here: "A" typed with Shift is lowered to "a" and still
    // matches.
    return stroke.charactersIgnoringModifiers.toLower() == text;
}

bool KeyBinding::collidesWith(const KeyBinding& other) const {
    if (key != other.key) return false;
    // On the press route, one key can serve two bindings if one wants Shift and the other forbids
    // it; on the monitor route the same key is enough to collide.
    const bool bothPressed = pressed() && other.pressed() && shiftsOverlap(shift, other.shift);
    return bothPressed || (monitored() && other.monitored());
}

const KeyBinding* KeyTable::findPressed(const KeyStroke& stroke) const {
    for (const KeyRow& row : rows)
        for (const KeyBinding& binding : row.bindings)
            if (binding.matchesPress(stroke)) return &binding;
    return nullptr;
}

const KeyBinding* KeyTable::findMonitored(const KeyStroke& stroke) const {
    for (const KeyRow& row : rows)
        for (const KeyBinding& binding : row.bindings)
            if (binding.matchesMonitor(stroke)) return &binding;
    return nullptr;
}

}  // namespace dorvik
