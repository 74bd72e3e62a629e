// Key names a Linux user reads: Shift, Ctrl, Alt, Enter, Backspace, Esc, Tab, Space, never the
// other platform's glyphs or key words.
#include "app/ShortcutTable.h"
#include "support/Fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

using namespace dorvik;

namespace {

const QString kForeignGlyphs = QStringLiteral("⌘⇧⌥⌃↩⌫⎋⇥");
const QRegularExpression kForeignWords(QStringLiteral("\\b(Cmd|Command|Option|Opt|Return|Del)\\b"));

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
            keysByLabel[row.desc] = row.keys;
            for (const QString& key : row.keys) EXPECT_TRUE(foreignIn(key).isEmpty()) << key.toStdString();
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
        {"Output → Handoff", {"Shift+Ctrl+E"}},
        {"Larger / smaller text", {"Ctrl++", "Ctrl+-"}},
        {"User Guide", {"Ctrl+?"}},
    };
    for (const auto& [label, keys] : expected) EXPECT_EQ(keysByLabel[QString::fromUtf8(label)], keys) << label;
}

TEST(KeyNames, SourcesAndTheGuideHoldNoForeignKeyGlyphs) {
    QStringList files{QStringLiteral(DORVIK_SOURCE_DIR "/resources/UserGuide.md")};
    QDirIterator it(QStringLiteral(DORVIK_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (QChar c : kForeignGlyphs) EXPECT_FALSE(text.contains(c)) << path.toStdString() << ": " << QString(c).toStdString();
    }
    // The guide's prose names keys too.
    QFile guide(files.front());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    EXPECT_TRUE(foreignIn(QString::fromUtf8(guide.readAll())).isEmpty());
}
