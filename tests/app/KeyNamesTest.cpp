// Key names a Linux user reads: Shift, Ctrl, Alt, Enter, Backspace, Esc, Tab, Space, never the
// other platform's glyphs or key words; and key combinations written one way: joined with "+", Shift
// before Ctrl ("Ctrl+E", "Shift+Ctrl+Z"), while a modified click keeps its hyphen ("Shift-click").
#include "app/MenuModel.h"
#include "workspace/ShortcutSheet.h"
#include "app/TabTip.h"
#include "support/Fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

using namespace dorvik;

namespace {

// Every glyph here is a single UTF-16 unit, which the loops over QChar rely on. A symbol outside
// the basic plane would be split into two surrogates, and each half would be searched for
// separately.
const QString kForeignGlyphs = QStringLiteral("⌘⇧⌥⌃↩⌫⎋⇥");
// Whole words only, and case matters: "Del" is caught while "Delete" and "Options" pass.
const QRegularExpression kForeignWords(QStringLiteral("\\b(Cmd|Command|Option|Opt|Return|Del)\\b"));

// A combination joined with a hyphen ("Ctrl-E", "Ctrl-?") or with Shift after Ctrl ("Ctrl+Shift+E").
const QRegularExpression kOldJoins(QStringLiteral("\\b(?:Ctrl|Shift|Alt|Meta)-(?!click\\b)\\S|\\bCtrl\\+Shift\\b"));

// Returns the matched pieces rather than a yes or no, so that a failure can show them. A hyphen
// match takes one character past the hyphen, and a wrong order stops at Shift: "Ctrl+Shift+W"
// yields "Ctrl+Shift".
QStringList oldJoinsIn(const QString& text) {
    QStringList found;
    for (auto it = kOldJoins.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
}

// A glyph is listed once however often it occurs, a word once per occurrence. Callers test only
// for an empty list.
QStringList foreignIn(const QString& text) {
    QStringList found;
    for (QChar c : kForeignGlyphs)
        if (text.contains(c)) found << c;
    for (auto it = kForeignWords.globalMatch(text); it.hasNext();) found << it.next().captured();
    return found;
}

}  // namespace

TEST(KeyNames, ShortcutTableUsesLinuxKeyNames) {
    std::map<QString, QStringList> keysByLabel;
    for (const ShortcutGroup& group : keyboardShortcutGroups())
        for (const ShortcutRow& row : group.items) {
            // Rows are keyed by description across all groups, so a description used twice keeps
            // the keys of its last row.
            keysByLabel[row.desc] = row.keys;
            for (const QString& key : row.keys) {
                EXPECT_TRUE(foreignIn(key).isEmpty()) << key.toStdString();
                EXPECT_TRUE(oldJoinsIn(key).isEmpty()) << key.toStdString();
            }
            EXPECT_TRUE(foreignIn(row.desc).isEmpty()) << row.desc.toStdString();
        }
    const std::pair<const char*, QStringList> expected[] = {
        {"Play / pause", {"Space"}},
        {"Nudge in / out", {"Shift+I", "Shift+O"}},
        {"Apply trim / make subclip", {"Enter"}},
        {"Delete subclip / reject clip", {"Backspace"}},
        {"Exit subclip / clear selection", {"Esc"}},
        {"Toggle into selection", {"Ctrl-click"}},
        {"Extend selection over a range", {"Shift-click"}},
        {"Undo / redo", {"Ctrl+Z", "Shift+Ctrl+Z"}},
        {"Search transcript", {"Ctrl+F"}},
        {"Set pan Start / End", {"S", "E"}},
        {"Output → Handoff", {"Shift+Ctrl+E"}},
        {"Larger / smaller text", {"Ctrl++", "Ctrl+-"}},
        {"User Guide", {"Ctrl+?"}},
    };
    // A label missing from the table gives an empty list through operator[], so a renamed row
    // fails here like one with wrong keys. The labels are decoded as UTF-8 because one holds an
    // arrow.
    for (const auto& [label, keys] : expected) EXPECT_EQ(keysByLabel[QString::fromUtf8(label)], keys) << label;
}

TEST(KeyNames, TipsAndMenuKeysJoinTheOneWay) {
    for (DorvikMode mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color}) {
        const QString tip = tabTipFor(mode).text;
        EXPECT_TRUE(oldJoinsIn(tip).isEmpty() && foreignIn(tip).isEmpty()) << tip.toStdString();
    }
    MenuInputs in;
    in.projectOpen = in.hasSelects = in.canUndo = in.canRedo = true;
    // A menu entry can be empty, so it is tested before its shortcut is read.
    for (const MenuGroup& group : menu::state(in).menus)
        for (const auto& item : group.items)
            if (item) { EXPECT_TRUE(oldJoinsIn(item->shortcut).isEmpty()) << item->shortcut.toStdString(); }
    // Proves the pattern itself, since one that matched nothing would let every check above pass.
    // The clicks, "Shift+Ctrl+E" and "Ctrl+-" must stay out of the result; in the last, a plus
    // stands between Ctrl and the hyphen.
    EXPECT_EQ(oldJoinsIn(QStringLiteral("Ctrl-E, (Ctrl-?), Ctrl+Shift+W, Ctrl-click, Shift-click, Shift+Ctrl+E, Ctrl+-")),
              QStringList({"Ctrl-E", "Ctrl-?", "Ctrl+Shift"}));
}

TEST(KeyNames, SourcesAndTheGuideHoldNoForeignKeyGlyphs) {
    // The guide must stay first in the list: the word check at the end opens files.front().
    QStringList files{QStringLiteral(DORVIK_SOURCE_DIR "/resources/UserGuide.md")};
    // Only src is walked, so the glyphs spelled out in this test do not trip it.
    QDirIterator it(QStringLiteral(DORVIK_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (QChar c : kForeignGlyphs) EXPECT_FALSE(text.contains(c)) << path.toStdString() << ": " << QString(c).toStdString();
        // Help texts, tooltips, alerts and the guide all write a combination the one way.
        EXPECT_TRUE(oldJoinsIn(text).isEmpty()) << path.toStdString() << ": " << oldJoinsIn(text).join(", ").toStdString();
    }
    // The guide's prose names keys too.
    QFile guide(files.front());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    // The word check is kept to the guide, as words like "Return" or "Command" can stand in source
    // code for other things than keys.
    EXPECT_TRUE(foreignIn(QString::fromUtf8(guide.readAll())).isEmpty());
}
