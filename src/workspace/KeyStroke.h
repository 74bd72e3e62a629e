#pragma once
// One key-down as the workspace's key handling sees it, free of the toolkit's event types so that the key
// tables can be tested without widgets. The modifiers are named for what they do here: `command` is the
// Ctrl key (undo, redo, select all), `control` the Meta key, `option` the Alt key.
#include <QString>

namespace dorvik {

struct KeyModifiers {
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;

    friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

struct KeyStroke {
    int key = 0;                           // a Qt::Key value
    QString characters;                    // what the press types, with its modifiers
    QString charactersIgnoringModifiers;   // what it types without them (shift included)
    KeyModifiers modifiers;
    bool isAutoRepeat = false;
};

}  // namespace dorvik
