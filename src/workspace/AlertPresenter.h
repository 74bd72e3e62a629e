#pragma once
// The platform's modal warning alert: a message, an informative text and buttons in order, the first one
// confirming (the default button). The widget form is workspace/views/MessageBoxAlertPresenter.
#include <QString>
#include <QStringList>

namespace dorvik {

struct ConfirmationAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;  // the first confirms, the second cancels
    // Enter cancels instead of confirming: for a choice that risks the user's work.
    bool cancelIsDefault = false;

    friend bool operator==(const ConfirmationAlert&, const ConfirmationAlert&) = default;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Blocks until a button is pressed; true for the first (confirming) button.
    virtual bool confirm(const ConfirmationAlert& alert) = 0;
};

}  // namespace dorvik
