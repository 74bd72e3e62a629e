/*
 * Stacks the common parts of a stage in one column without gaps. The constructor adds the header
 * and mode bar, setBody() puts the stretching body below them, and footer() appends its row on
 * request.
 */
#include "import_ui/views/ImportStageFrame.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/views/ImportModeBar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace dorvik {

ImportStageFrame::ImportStageFrame(const QString& pageTitle, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    view_style::fillBackground(this, style::canvas());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = new WizardHeaderBar(pageTitle, scaler, this);
    column_->addWidget(header_);
    column_->addWidget(view_style::divider(this));
    column_->addWidget(new ImportModeBar(scaler, this));
    column_->addWidget(view_style::divider(this));
}

QProgressBar* ImportStageFrame::activityIndicator(const QString& name, int width, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // An empty range, 0 to 0, is how QProgressBar is told to show a busy state instead of a value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(width);
    return bar;
}

void ImportStageFrame::setBody(QWidget* body) {
    // Header, divider, mode bar and divider hold places 0 to 3, so the body goes in at 4, ahead of
    // a footer made earlier. Adding a row above means changing this number.
    column_->insertWidget(4, body, 1);
}

QHBoxLayout* ImportStageFrame::footer() {
    if (!footer_) {
        column_->addWidget(view_style::divider(this));
        footer_ = new QHBoxLayout;
        footer_->setContentsMargins(24, 14, 24, 14);
        column_->addLayout(footer_);
    }
    return footer_;
}

}  // namespace dorvik
