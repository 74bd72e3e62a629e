#pragma once
// A workspace's keys as one table: each row is what the shortcuts sheet shows (its group, key caps and
// description) and the key bindings it stands for, so the sheet and the key handling cannot drift apart.
// A binding is reached by the key-press handler of the focused content, by the application-wide key
// monitor (which sees a key first and swallows it), or by both.
#include "workspace/KeyStroke.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dorvik {

enum class KeyCommand {
    transport,          // argument: a TransportAction
    markIn,
    markOut,
    nudgeIn,
    nudgeOut,
    seekToIn,
    seekToOut,
    applyOrMakeSubclip,
    exitSubclipOrClearMarks,
    clearMultiSelection,
    deleteOrReject,
    rate,               // argument: the rating
    toggleFlag,         // argument: a ReviewFlag
    reframeTrimIn,
    reframeTrimOut,
    panStart,
    panEnd,
};

struct KeyBinding {
    enum class Shift { any, without, with };
    enum class Reach { press, monitor, both };

    int key = 0;  // a Qt::Key value
    Shift shift = Shift::any;
    Reach reach = Reach::press;
    KeyCommand command = KeyCommand::transport;
    int argument = 0;

    bool pressed() const { return reach != Reach::monitor; }
    bool monitored() const { return reach != Reach::press; }
    // The key-press handler matches the key code; the monitor matches what a printable key types, and the
    // key code of any other key.
    bool matchesPress(const KeyStroke& stroke) const;
    bool matchesMonitor(const KeyStroke& stroke) const;
    // True when one stroke could reach both bindings through the same handler.
    bool collidesWith(const KeyBinding& other) const;
};

struct KeyRow {
    QString group;
    QStringList caps;  // the key caps the sheet shows, in order
    QString description;
    std::vector<KeyBinding> bindings;
};

struct KeyTable {
    std::vector<KeyRow> rows;

    const KeyBinding* findPressed(const KeyStroke& stroke) const;
    const KeyBinding* findMonitored(const KeyStroke& stroke) const;
};

}  // namespace dorvik
