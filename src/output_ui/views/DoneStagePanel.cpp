/*
 * Builds the frame of a done stage once and swaps its changing parts for each report. A report
 * takes two calls in order: beginReport puts in a new header and an empty top block and returns
 * the block's column for the subclass to fill, then showLists shows or hides that block and hands
 * the rows to the two lists. The sections, the scroll area and the footer stay as long as the
 * panel does. The buttons, the header's back and Return only emit signals; acting on them is left
 * to the listener.
 */
#include "output_ui/views/DoneStagePanel.h"

#include "app/Styling.h"
#include "kit/views/SheetColumn.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "output_ui/DoneRowsModel.h"
#include "output_ui/views/DoneRowsList.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvik {

DoneStagePanel::DoneStagePanel(const QString& againText, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), scaler_(scaler) {
    view_style::fillBackground(this, style::canvas());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The header (its title is the headline) is replaced by `beginReport`; the report and the footer stay.
    column_->addWidget(new QWidget(this));
    column_->addWidget(view_style::divider(this));

    // The report: 16 points between items, at most 720 points wide, inset 32 by 20 points.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the report's width the same whether or not it overflows, so
    // lists that grow do not change their own width and measure their rows again.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(32, 20, 32, 20);
    content_ = new QWidget(page);
    items_ = new QVBoxLayout(content_);
    items_->setContentsMargins(0, 0, 0, 0);
    items_->setSpacing(16);
    top_ = new QWidget(content_);
    items_->addWidget(top_);
    succeeded_ = addSection(items_, QStringLiteral("succeededRows"), false);
    failed_ = addSection(items_, QStringLiteral("failedRows"), true);
    // Takes up the spare height, so a short report stays at the top.
    items_->addStretch();
    view_style::centreSheetColumn(pageLayout, content_);
    scroll->setWidget(page);
    column_->addWidget(scroll, 1);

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

// Adds a hidden box with a title over a list; showSection shows it once there are rows. scaler_
// must be set before this runs, as the title and the list use it.
DoneStagePanel::Section DoneStagePanel::addSection(QVBoxLayout* items, const QString& name, bool perRowHeights) {
    Section section{};
    section.box = new QWidget(content_);
    auto* column = new QVBoxLayout(section.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    section.title = new QLabel(section.box);
    if (scaler_) scaler_->apply(section.title, 15, QFont::DemiBold);
    view_style::setTextColor(section.title, view_style::secondaryText());
    column->addWidget(section.title);
    section.list = new DoneRowsList(perRowHeights ? DoneRowsList::Heights::perRow : DoneRowsList::Heights::uniform,
                                    scaler_, section.box);
    section.list->setObjectName(name);
    column->addWidget(section.list);
    section.box->hide();
    items->addWidget(section.box);
    return section;
}

// Gets the key only when the focused child has not accepted it; the main Return and the keypad's
// Enter both count as Done.
void DoneStagePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit dismissRequested();
    else
        QWidget::keyPressEvent(event);
}

QVBoxLayout* DoneStagePanel::beginReport(const QString& headline) {
    headline_ = headline;
    auto* header = new WizardHeaderBar(headline_, scaler_, this);
    // Item 0 is the header's place: the constructor's blank widget at first, afterwards the header
    // of the previous report. Anything inserted above it in column_ would be replaced instead.
    QWidget* oldHeader = column_->itemAt(0)->widget();
    // replaceWidget hands back the old layout item, which now belongs to the caller, hence the
    // delete; the widget itself does not go with it.
    delete column_->replaceWidget(oldHeader, header);
    // Deferred, because this call may come from a handler of the old header's own signal, which
    // must return before the header goes.
    oldHeader->deleteLater();
    header_ = header;
    connect(header_, &WizardHeaderBar::backRequested, this, &DoneStagePanel::dismissRequested);

    auto* top = new QWidget(content_);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The new block takes the old one's position above the lists; whatever the last report put
    // there goes with the old block.
    delete items_->replaceWidget(top_, top);
    top_->deleteLater();
    top_ = top;
    return column;
}

// Must follow the filling of the column that beginReport returned, since the number of items in it
// decides whether the top block shows.
void DoneStagePanel::showLists(const QString& succeededTitle, std::vector<DoneRow> succeeded,
                               const QString& failedTitle, std::vector<DoneRow> failed) {
    // An empty top block takes no room, and no spacing either.
    top_->setVisible(top_->layout()->count() > 0);
    showSection(succeeded_, succeededTitle, std::move(succeeded));
    showSection(failed_, failedTitle, std::move(failed));
}

void DoneStagePanel::showSection(const Section& section, const QString& title, std::vector<DoneRow> rows) {
    // Asked before the rows are moved into the model below, after which the vector no longer
    // tells.
    section.box->setVisible(!rows.empty());
    section.title->setText(title);
    section.list->rows()->setRows(std::move(rows));
}

}  // namespace dorvik
