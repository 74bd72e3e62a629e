#include "output_ui/views/ExportDoneStageView.h"

#include "app/Styling.h"
#include "app/views/Style.h"
#include "app/views/Symbols.h"
#include "app/views/WizardHeaderBar.h"
#include "import/views/RoundedFill.h"
#include "output_ui/ExportDoneTexts.h"
#include "review/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvik {

namespace {

const QColor kGreen(52, 199, 89);
const QColor kRed(255, 69, 58);
const QColor kYellow(255, 214, 10);

QLabel* icon(const QString& symbol, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbols::icon(symbol, tint).pixmap(14, 14));
    return label;
}

QLabel* text(const QString& content, TextScaler* scaler, QWidget* parent, FontDesign design = FontDesign::default_) {
    auto* label = new QLabel(content, parent);
    if (scaler) scaler->apply(label, 13, QFont::Normal, design);
    return label;
}

ElidedLabel* pathText(const QString& content, TextScaler* scaler, QWidget* parent) {
    auto* label = new ElidedLabel(1, Qt::ElideMiddle, parent);
    label->setFullText(content);
    view_style::setTextColor(label, view_style::primaryText());
    if (scaler) scaler->apply(label, 13, QFont::Normal, FontDesign::monospaced);
    return label;
}

// A row on a faint background (rows) or a yellow tint (warnings), inset as the screen's rows are.
QWidget* rowBox(QWidget* parent, const QColor& background, int vertical, QHBoxLayout** layout) {
    auto* row = new RoundedFill(background, 4, parent);
    *layout = new QHBoxLayout(row);
    (*layout)->setContentsMargins(10, vertical, 10, vertical);
    (*layout)->setSpacing(8);
    return row;
}

QWidget* warningRow(const QString& message, TextScaler* scaler, QWidget* parent) {
    QHBoxLayout* layout;
    QWidget* row = rowBox(parent, QColor(255, 214, 10, 26), 6, &layout);
    layout->addWidget(icon(QStringLiteral("exclamationmark.triangle.fill"), kYellow, row));
    auto* label = text(message, scaler, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

QWidget* chip(const QString& label, int64_t count, const QColor& color, TextScaler* scaler, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* dot = new QLabel(box);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    layout->addWidget(dot);
    layout->addWidget(text(export_done::chipText(label, count), scaler, box));
    return box;
}

QWidget* section(const QString& title, TextScaler* scaler, QWidget* parent, QVBoxLayout** rows) {
    auto* box = new QWidget(parent);
    *rows = new QVBoxLayout(box);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(6);
    auto* heading = new QLabel(title, box);
    if (scaler) scaler->apply(heading, 15, QFont::DemiBold);
    view_style::setTextColor(heading, view_style::secondaryText());
    (*rows)->addWidget(heading);
    return box;
}

}  // namespace

ExportDoneStageView::ExportDoneStageView(TextScaler* scaler, QWidget* parent) : QWidget(parent), scaler_(scaler) {
    view_style::fillBackground(this, Qt::black);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The header (its title is the headline) and the scroll area are rebuilt by `show`; the footer stays.
    column_->addWidget(new QWidget(this));
    column_->addWidget(view_style::divider(this));
    column_->addWidget(new QWidget(this), 1);
    column_->addWidget(view_style::divider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    revealFolder_ = new QPushButton(QStringLiteral("Reveal Folder"), this);
    again_ = new QPushButton(QStringLiteral("Export Again"), this);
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
    connect(revealFolder_, &QPushButton::clicked, this, [this] {
        if (outputFolder_) emit revealRequested(*outputFolder_);
    });
    connect(again_, &QPushButton::clicked, this, &ExportDoneStageView::exportMoreRequested);
    connect(done_, &QPushButton::clicked, this, &ExportDoneStageView::dismissRequested);
    present(nullptr, std::nullopt, std::nullopt);
}

// Done is the default action: Return closes the sheet wherever the focus is.
void ExportDoneStageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit dismissRequested();
    else
        QWidget::keyPressEvent(event);
}

void ExportDoneStageView::present(const ExportBatchResult* result, const std::optional<std::string>& backupError,
                               const std::optional<std::filesystem::path>& outputFolder) {
    outputFolder_ = outputFolder;
    revealFolder_->setVisible(outputFolder.has_value());
    headline_ = export_done::headline(result);

    auto* header = new WizardHeaderBar(headline_, scaler_, this);
    connect(header, &WizardHeaderBar::backRequested, this, &ExportDoneStageView::dismissRequested);
    QWidget* oldHeader = column_->itemAt(0)->widget();
    delete column_->replaceWidget(oldHeader, header);
    oldHeader->deleteLater();
    header_ = header;

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(32, 20, 32, 20);
    content_ = new QWidget(page);
    content_->setMaximumWidth(720);
    items_ = new QVBoxLayout(content_);
    items_->setContentsMargins(0, 0, 0, 0);
    items_->setSpacing(16);
    pageLayout->addWidget(content_, 1);
    pageLayout->addStretch();
    scroll->setWidget(page);
    QWidget* old = column_->itemAt(2)->widget();
    delete column_->replaceWidget(old, scroll);
    old->deleteLater();

    if (backupError)
        items_->addWidget(warningRow(export_done::backupWarning(QString::fromStdString(*backupError)), scaler_, content_));
    if (result) {
        const auto counts = export_done::summaryCounts(*result);
        auto* chips = new QWidget(content_);
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(16);
        chipRow->addWidget(chip(export_done::kSucceededChip, counts.succeeded, kGreen, scaler_, chips));
        if (counts.showsFailed()) chipRow->addWidget(chip(export_done::kFailedChip, counts.failed, kRed, scaler_, chips));
        if (counts.showsCancelled())
            chipRow->addWidget(chip(export_done::kCancelledChip, counts.cancelled, kYellow, scaler_, chips));
        chipRow->addStretch();
        items_->addWidget(chips);

        if (result->manifestSidecarPath) {
            auto* row = new QWidget(content_);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(icon(QStringLiteral("doc.text"), view_style::secondaryText(), row));
            layout->addWidget(pathText(QString::fromStdString(*result->manifestSidecarPath), scaler_, row), 1);
            auto* reveal = new QPushButton(QStringLiteral("Reveal"), row);
            view_style::styleBorderedButton(reveal);
            const std::filesystem::path manifest = *result->manifestSidecarPath;
            connect(reveal, &QPushButton::clicked, this, [this, manifest] { emit revealRequested(manifest); });
            layout->addWidget(reveal);
            items_->addWidget(row);
        }
        if (result->manifestError)
            items_->addWidget(
                warningRow(export_done::manifestWarning(QString::fromStdString(*result->manifestError)), scaler_, content_));

        if (!result->succeeded.empty()) {
            QVBoxLayout* rows;
            items_->addWidget(section(export_done::succeededTitle(*result), scaler_, content_, &rows));
            for (const ExportRowOutcome& outcome : result->succeeded) {
                QHBoxLayout* layout;
                QWidget* row = rowBox(content_, QColor(255, 255, 255, 10), 5, &layout);
                row->setProperty("rowId", QString::fromStdString(outcome.rowId));
                layout->addWidget(icon(QStringLiteral("checkmark.circle.fill"), kGreen, row));
                layout->addWidget(pathText(export_done::fileName(outcome.destinationPath), scaler_, row), 1);
                const auto badge = export_done::hdBadge(outcome);
                if (badge != export_done::HdBadge::none) {
                    auto* mark = text(export_done::hdBadgeText(badge), scaler_, row);
                    view_style::setTextColor(mark, badge == export_done::HdBadge::written ? style::appAccentColor() : kYellow);
                    layout->addWidget(mark);
                }
                layout->addStretch();
                auto* reveal = new QPushButton(QStringLiteral("Reveal"), row);
                view_style::styleBorderedButton(reveal);
                const std::filesystem::path file = outcome.destinationPath;
                connect(reveal, &QPushButton::clicked, this, [this, file] { emit revealRequested(file); });
                layout->addWidget(reveal);
                rows->addWidget(row);
            }
        }
        if (!result->failed.empty()) {
            QVBoxLayout* rows;
            items_->addWidget(section(export_done::failedTitle(*result), scaler_, content_, &rows));
            for (const ExportRowFailure& failure : result->failed) {
                QHBoxLayout* layout;
                QWidget* row = rowBox(content_, QColor(255, 255, 255, 10), 5, &layout);
                row->setProperty("rowId", QString::fromStdString(failure.rowId));
                row->setProperty("cancelled", failure.cancelled);
                layout->addWidget(failure.cancelled ? icon(QStringLiteral("xmark.circle"), kYellow, row)
                                                    : icon(QStringLiteral("exclamationmark.triangle.fill"), kRed, row));
                auto* lines = new QVBoxLayout;
                lines->setSpacing(2);
                lines->addWidget(pathText(export_done::fileName(failure.destinationPath), scaler_, row));
                auto* error = new ElidedLabel(2, Qt::ElideRight, row);
                error->setFullText(QString::fromStdString(failure.error));
                if (scaler_) scaler_->apply(error, 13);
                view_style::setTextColor(error, view_style::secondaryText());
                lines->addWidget(error);
                layout->addLayout(lines, 1);
                rows->addWidget(row);
            }
        }
    }
    items_->addStretch();
}

}  // namespace dorvik
