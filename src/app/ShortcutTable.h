#pragma once
// The keyboard shortcuts of the application, grouped by task, as the shortcuts overlay lists them.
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

const std::vector<ShortcutGroup>& keyboardShortcutGroups();

}  // namespace dorvik
