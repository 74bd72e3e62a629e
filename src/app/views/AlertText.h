#pragma once
// The message of an alert, with the code spans of the application's own texts ("is not a valid `.qvdorvik`
// JSON document") in the fixed-pitch face instead of showing their backticks.
#include <QString>

class QMessageBox;

namespace dorvik::view_style {

void setAlertText(QMessageBox& box, const QString& message);

}  // namespace dorvik::view_style
