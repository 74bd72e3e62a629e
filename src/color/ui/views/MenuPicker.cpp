/*
 * Shortens the label in the style option, not the item's stored text, so painting and shownText()
 * agree, and corrects the popup after Qt has placed it.
 */
#include "color/ui/views/MenuPicker.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace dorvik {

void MenuPicker::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width() - 2;  // the style draws the label one pixel in from each side
    // With a 100-pixel field and a 16-pixel icon, 78 pixels remain for text.
    if (!option->currentIcon.isNull()) room -= option->iconSize.width() + 4;
    option->currentText = option->fontMetrics.elidedText(option->currentText, Qt::ElideRight, std::max(room, 0));
}

QString MenuPicker::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.currentText;
}

void MenuPicker::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    // Without a separate popup window, setGeometry would resize the main window.
    if (!popup || popup == window()) return;
    const QRect bounds = window()->geometry();
    QRect r = popup->geometry();
    // Shrinking comes first, so the moves below cannot push the opposite edge outside.
    if (r.height() > bounds.height()) r.setHeight(bounds.height());
    if (r.bottom() > bounds.bottom()) r.moveBottom(bounds.bottom());
    if (r.top() < bounds.top()) r.moveTop(bounds.top());
    if (r != popup->geometry()) popup->setGeometry(r);
}

}  // namespace dorvik
