#pragma once
// The removal confirmations as a modal warning message box over the workspace window.
#include "workspace/AlertPresenter.h"

class QWidget;

namespace dorvik {

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(QWidget* parent) : parent_(parent) {}
    bool confirm(const ConfirmationAlert& alert) override;

private:
    QWidget* parent_;
};

}  // namespace dorvik
