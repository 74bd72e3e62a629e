#include "output_ui/views/DoneStagePanel.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "output_ui/views/OutputSheetParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvik {

DoneStagePanel::DoneStagePanel(const QString& againText, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), scaler_(scaler) {
    view_style::fillBackground(this, style::canvas());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The header (its title is the headline) and the report are rebuilt by `beginReport`; the footer stays.
    column_->addWidget(new QWidget(this));
    column_->addWidget(view_style::divider(this));
    column_->addWidget(new QWidget(this), 1);
    column_->addWidget(view_style::divider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    revealFolder_ = new QPushButton(QStringLiteral("Reveal Folder"), this);
    again_ = new QPushButton(againText, this);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    view_style::styleBorderedButton(revealFolder_);
    view_style::styleBorderedButton(again_);
    view_style::styleAccentButton(done_, true);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    for (QPushButton* b : {revealFolder_, again_, done_})
        if (scaler) scaler->apply(b, 13);
    footer->addWidget(revealFolder_);
    footer->addStretch();
    footer->addWidget(again_);
    footer->addWidget(done_);
    column_->addLayout(footer);
    connect(revealFolder_, &QPushButton::clicked, this, &DoneStagePanel::revealFolderPressed);
    connect(again_, &QPushButton::clicked, this, &DoneStagePanel::againRequested);
    connect(done_, &QPushButton::clicked, this, &DoneStagePanel::dismissRequested);
}

void DoneStagePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit dismissRequested();
    else
        QWidget::keyPressEvent(event);
}

QVBoxLayout* DoneStagePanel::beginReport(const QString& headline) {
    headline_ = headline;
    QVBoxLayout* items = output_sheet::rebuildReport(column_, headline_, scaler_, this, &header_, &content_);
    connect(header_, &WizardHeaderBar::backRequested, this, &DoneStagePanel::dismissRequested);
    return items;
}

}  // namespace dorvik
