/*
 * Each function here builds a small widget tree under the parent it is given, so Qt's parent chain
 * owns the result and callers hold borrowed pointers. buildConfigurePage lays out the fixed frame
 * and leaves the sections layout empty, ready for addSection to append to. The smaller builders
 * stack on each other: warningRow combines rowBox, icon and text, and countsRow is a line of
 * chips. followProjectCrumbs is different: it builds nothing and updates the headers already
 * inside a sheet, so it can be called again at any time.
 */
#include "output_ui/views/OutputSheetParts.h"

#include "app/Styling.h"
#include "kit/views/SheetColumn.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "model/Project.h"
#include "platform/Background.h"
#include "store/ProjectStore.h"
#include "output_ui/views/OutputModeToggle.h"
#include "kit/views/RoundedFill.h"
#include "output_ui/ExportDoneTexts.h"
#include "kit/views/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dorvik::output_sheet {

// No signal is connected here, so the caller wires up the toggle, Cancel and the primary button
// through the returned pointers. They stay valid only as long as `owner` keeps its children.
ConfigurePage buildConfigurePage(QWidget* owner, const QString& title, OutputSubMode mode, const QString& primaryText,
                                 TextScaler* scaler) {
    ConfigurePage page{};
    view_style::fillBackground(owner, style::canvas());
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    page.header = new WizardHeaderBar(title, scaler, owner);
    column->addWidget(page.header);
    column->addWidget(view_style::divider(owner));
    page.toggle = new OutputModeToggle(mode, scaler, owner);
    column->addWidget(page.toggle);
    column->addWidget(view_style::divider(owner));

    // The scrolled widget follows the viewport's width, so only the height scrolls. The vertical
    // bar is shown even when everything fits, which keeps the sections from changing width when
    // one of them grows past the window.
    auto* scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* scrolled = new QWidget(scroll);
    auto* pageRow = new QHBoxLayout(scrolled);
    pageRow->setContentsMargins(32, 20, 32, 20);
    // At least as tall as the sections need: a short window scrolls them instead of squeezing them.
    pageRow->setSizeConstraint(QLayout::SetMinimumSize);
    page.body = new QWidget(scrolled);
    page.sections = new QVBoxLayout(page.body);
    page.sections->setContentsMargins(0, 0, 0, 0);
    page.sections->setSpacing(20);
    view_style::centreSheetColumn(pageRow, page.body);
    scroll->setWidget(scrolled);
    // The scroll area is the only item with a stretch, so it takes the spare height and the footer
    // stays at the bottom edge.
    column->addWidget(scroll, 1);

    column->addWidget(view_style::divider(owner));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    footer->addStretch();
    page.cancel = new QPushButton(QStringLiteral("Cancel"), owner);
    view_style::styleBorderedButton(page.cancel);
    page.primary = new QPushButton(primaryText, owner);
    view_style::styleAccentButton(page.primary, true);
    footer->addWidget(page.cancel);
    footer->addWidget(page.primary);
    column->addLayout(footer);
    return page;
}

// With no project open `name` stays empty and the headers are given no name. The search for
// headers goes through all levels below `sheet`, so those nested inside stage pages are found too.
void followProjectCrumbs(QWidget* sheet, ProjectStore& store) {
    std::optional<QString> name;
    if (const Project* project = store.project()) name = QString::fromStdString(project->name);
    for (WizardHeaderBar* header : sheet->findChildren<WizardHeaderBar*>()) {
        header->setProjectName(name);
        // The property marks a header that is already connected. Without it every further call
        // would add one more connection, and after three calls a single click would call close()
        // three times. A newly built header lacks the property, which reads as false, so it gets
        // its connection on the next call.
        if (header->property("closesProject").toBool()) continue;
        header->setProperty("closesProject", true);
        // `sheet` is the context object, so the connection ends with it. The lambda keeps a
        // reference to the store, which therefore has to outlive the sheet.
        QObject::connect(header, &WizardHeaderBar::closeProjectRequested, sheet,
                         [&store] { background::detach(store.close(), "OutputSheet"); });
    }
}

// The label comes back without text, so the caller sets it and can change it later.
QLabel* caption(TextScaler* scaler, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (scaler) scaler->apply(label, 13);
    view_style::setTextColor(label, view_style::secondaryText());
    return label;
}

// The heading and the controls sit in a box of their own, so the spacing of 6 applies inside the
// section while `column` keeps its own spacing between sections. Controls added to the returned
// layout land below the heading.
QVBoxLayout* addSection(const QString& title, TextScaler* scaler, QWidget* parent, QVBoxLayout* column) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, box);
    if (scaler) scaler->apply(heading, 15, QFont::DemiBold);
    view_style::setTextColor(heading, view_style::secondaryText());
    layout->addWidget(heading);
    column->addWidget(box);
    return layout;
}

// The tint is drawn into the pixmap here, so another colour later needs a new pixmap.
QLabel* icon(const QString& symbol, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbols::icon(symbol, tint).pixmap(14, 14));
    return label;
}

QLabel* text(const QString& content, TextScaler* scaler, QWidget* parent, FontDesign design) {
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

// `layout` must point to a variable of the caller: it is written without a check and receives the
// row's own layout, to which the caller adds the contents.
QWidget* rowBox(QWidget* parent, const QColor& background, int vertical, QHBoxLayout** layout) {
    auto* row = new RoundedFill(background, 4, parent);
    *layout = new QHBoxLayout(row);
    (*layout)->setContentsMargins(10, vertical, 10, vertical);
    (*layout)->setSpacing(8);
    return row;
}

QWidget* warningRow(const QString& message, TextScaler* scaler, QWidget* parent) {
    QHBoxLayout* layout;
    QWidget* row = rowBox(parent, style::withAlpha(style::cautionColor(), 26), 6, &layout);
    layout->addWidget(icon(QStringLiteral("exclamationmark.triangle.fill"), kYellow, row));
    auto* label = text(message, scaler, row);
    // Wrapping together with the stretch below gives the message all the width beside the triangle
    // and lets a long one run over several lines.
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
    view_style::styleDot(dot, color, 4);
    layout->addWidget(dot);
    layout->addWidget(text(export_done::chipText(label, count), scaler, box));
    return box;
}

// The order is fixed, and the Succeeded chip appears even for a count of 0. The closing stretch
// takes the spare width, so the chips stay together at the left, 16 apart.
QWidget* countsRow(const export_done::SummaryCounts& counts, TextScaler* scaler, QWidget* parent) {
    auto* chips = new QWidget(parent);
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(chip(export_done::kSucceededChip, counts.succeeded, kGreen, scaler, chips));
    if (counts.showsFailed()) row->addWidget(chip(export_done::kFailedChip, counts.failed, kRed, scaler, chips));
    if (counts.showsCancelled()) row->addWidget(chip(export_done::kCancelledChip, counts.cancelled, kYellow, scaler, chips));
    row->addStretch();
    return chips;
}
}  // namespace dorvik::output_sheet
