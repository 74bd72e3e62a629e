#include "workspace/views/QtKeyStrokes.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dorvik::qt_keys {
namespace {

// What the key types with no modifier but Shift held or not, lower-cased for letters: Qt reports only the
// text typed with every modifier applied, so letters and the keys the tables name come from the key code.
QString unmodifiedText(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(QLatin1Char(static_cast<char>('a' + (key - Qt::Key_A))));
        return event.modifiers().testFlag(Qt::ShiftModifier) ? QString(letter.toUpper()) : QString(letter);
    }
    if (key == Qt::Key_Space) return QStringLiteral(" ");
    if (key >= 0x20 && key < 0x7f) return QString(QChar(key));
    return event.text();
}

}  // namespace

KeyStroke fromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    KeyStroke stroke;
    stroke.key = event.key();
    stroke.characters = event.text();
    stroke.charactersIgnoringModifiers = unmodifiedText(event);
    stroke.modifiers = {.command = m.testFlag(Qt::ControlModifier),
                        .control = m.testFlag(Qt::MetaModifier),
                        .option = m.testFlag(Qt::AltModifier),
                        .shift = m.testFlag(Qt::ShiftModifier)};
    stroke.isAutoRepeat = event.isAutoRepeat();
    return stroke;
}

bool editsText(const QObject* focus) {
    if (!focus) return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
    return QString::fromLatin1(focus->metaObject()->className()).contains(QLatin1String("Text"));
}

bool isTextInputFocused() { return editsText(QApplication::focusWidget()); }

}  // namespace dorvik::qt_keys
