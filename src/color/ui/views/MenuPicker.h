#pragma once
// The colour controls' pop-up menus: a combo box whose chosen text, when it is wider than the box, ends in an
// ellipsis instead of being cut off, and whose open list stays inside the window: it is moved up, or made
// shorter (it then scrolls), where it would run past the window's bottom edge.
#include <QComboBox>

namespace dorvik {

class MenuPicker : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;
    // The chosen text as the box draws it.
    QString shownText() const;

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;
};

}  // namespace dorvik
