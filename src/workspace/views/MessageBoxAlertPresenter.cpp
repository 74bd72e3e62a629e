/*
 * Shows a confirmation as a modal message box and returns true only if its first button was
 * clicked.
 */
#include "workspace/views/MessageBoxAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace dorvik {

bool MessageBoxAlertPresenter::confirm(const ConfirmationAlert& alert) {
    QMessageBox box(parent_);
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    QAbstractButton* confirming = nullptr;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QPushButton* button =
            box.addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) {
            confirming = button;
            if (!alert.cancelIsDefault) box.setDefaultButton(button);
        } else {
            // Escape counts as this button, so dismissing the box reads as a refusal. With more
            // than two buttons, the last one becomes the escape button.
            box.setEscapeButton(button);
            if (alert.cancelIsDefault) box.setDefaultButton(button);
        }
    }
    box.exec();
    return confirming && box.clickedButton() == confirming;
}

}  // namespace dorvik
