#pragma once
// The text-to-subclip padding popover: the lead and tail fields, each reading its preference through the read
// rule and writing through the write rule when the field commits a value, and the note on word boundaries.
#include <QFrame>

class QLineEdit;

namespace dorvik {

class TextScaler;
class TextToSubclipPadding;

class SubclipPaddingPopover : public QFrame {
    Q_OBJECT
public:
    SubclipPaddingPopover(TextToSubclipPadding& padding, TextScaler* scaler, QWidget* parent = nullptr);

    QLineEdit* leadField() const { return lead_; }
    QLineEdit* tailField() const { return tail_; }
    // Shows the stored values again.
    void reload();

private:
    void commit(QLineEdit* field, bool lead);

    TextToSubclipPadding& padding_;
    QLineEdit* lead_ = nullptr;
    QLineEdit* tail_ = nullptr;
};

}  // namespace dorvik
