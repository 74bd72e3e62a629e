#pragma once
// A group of rows of the keyboard shortcuts sheet (workspace/ShortcutSheet fills it from the key tables).
#include <QString>
#include <QStringList>

#include <vector>

namespace dorvik {

struct ShortcutRow {
    QStringList keys;  // the key caps, in order
    QString desc;
};

struct ShortcutGroup {
    QString title;
    std::vector<ShortcutRow> items;
};

}  // namespace dorvik
