/*
 * Checks how Qt key events become the toolkit-neutral strokes that key handling reads, and which
 * focused objects keep their typing. One test runs a table of key, modifiers and text through the
 * conversion; the other asks the text-control question of real widgets and of null.
 */
#include "workspace/views/QtKeyStrokes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace dorvik;

TEST(QtKeyStrokes, ModifiersAndUnmodifiedTextAsTheKeyTablesReadThem) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        KeyModifiers expected;
        QString unmodified;
    };
    // Qt's Control maps to command, Meta to control and Alt to option. The unmodified text drops
    // those three but keeps Shift: Ctrl+Z arrives as the control character 0x1A yet must read "z",
    // and "Z" with Shift held.
    const Case cases[] = {
        {Qt::Key_J, Qt::NoModifier, "j", {}, "j"},
        {Qt::Key_I, Qt::ShiftModifier, "I", {.shift = true}, "I"},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", {.command = true}, "z"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", {.command = true, .shift = true}, "Z"},
        {Qt::Key_S, Qt::MetaModifier, "s", {.control = true}, "s"},
        {Qt::Key_E, Qt::AltModifier, QString::fromUtf8("\xc3\xa9"), {.option = true}, "e"},
        {Qt::Key_Space, Qt::NoModifier, " ", {}, " "},
        {Qt::Key_Comma, Qt::NoModifier, ",", {}, ","},
        {Qt::Key_Left, Qt::KeypadModifier, "", {}, ""},  // the keypad flag of arrows is no modifier
        {Qt::Key_Question, Qt::ShiftModifier, "?", {.shift = true}, "?"},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const KeyStroke stroke = qt_keys::fromEvent(event);
        EXPECT_EQ(stroke.key, c.key);
        EXPECT_EQ(stroke.characters, c.text);
        EXPECT_EQ(stroke.modifiers, c.expected) << c.text.toStdString();
        EXPECT_EQ(stroke.charactersIgnoringModifiers, c.unmodified) << c.text.toStdString();
        EXPECT_FALSE(stroke.isAutoRepeat);
    }
    // The last constructor argument marks the event as an auto-repeat; it defaults to false in the
    // table's events.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",", true);
    EXPECT_TRUE(qt_keys::fromEvent(repeat).isAutoRepeat);
}

TEST(QtKeyStrokes, TextControlsKeepTheirKeys) {
    QLineEdit line;
    QPlainTextEdit plain;
    QTextBrowser browser;
    QSpinBox spin;
    QComboBox editableCombo;
    // Both combo boxes share a class, so the answer has to depend on the editable state, not the
    // type alone.
    editableCombo.setEditable(true);
    QComboBox combo;
    QPushButton button;
    QLabel label;
    // QTextBrowser counts although it is read-only by default.
    for (const QObject* o : std::initializer_list<const QObject*>{&line, &plain, &browser, &spin, &editableCombo})
        EXPECT_TRUE(qt_keys::editsText(o)) << o->metaObject()->className();
    // Null must be accepted and answer false, so the message checks the pointer before naming its
    // class.
    for (const QObject* o : std::initializer_list<const QObject*>{&combo, &button, &label, nullptr})
        EXPECT_FALSE(qt_keys::editsText(o)) << (o ? o->metaObject()->className() : "none");
}
