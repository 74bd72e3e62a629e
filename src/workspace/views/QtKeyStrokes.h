#pragma once
// The toolkit's side of the workspace keys: a key event as the key tables read it, and whether the user is
// typing into a text control (which then keeps every key).
#include "workspace/KeyStroke.h"

class QKeyEvent;
class QObject;

namespace dorvik::qt_keys {

KeyStroke fromEvent(const QKeyEvent& event);

// Whether `focus` edits text: a line edit, text edit, plain text edit, spin box or combo box that takes
// typing, or any control whose class name contains "Text".
bool editsText(const QObject* focus);
// The same for the application's focus widget; false when nothing has focus.
bool isTextInputFocused();

}  // namespace dorvik::qt_keys
