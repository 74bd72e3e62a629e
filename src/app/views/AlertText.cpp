#include "app/views/AlertText.h"

#include "app/InlineMarkdown.h"

#include <QMessageBox>

namespace dorvik::view_style {

void setAlertText(QMessageBox& box, const QString& message) {
    box.setTextFormat(Qt::RichText);
    box.setText(codeSpansAsRichText(message));
}

}  // namespace dorvik::view_style
