/*
 * Builds the whole shortcut card once, in the constructor: a header with the close button, a
 * scrolling grid of groups in two columns and a hint line. groupCell() turns one group into a
 * widget and uses keyCap() for the keys of its rows. The close button and a click on the backdrop
 * both end in dismissRequested(), and nothing here hides the card. fitGrid() derives the height of
 * the scroll area from the grid's size hint and the overlay's own height, so it runs at the end of
 * the constructor and again on each resize.
 */
#include "app/views/KeyboardShortcutsOverlay.h"

#include "workspace/ShortcutSheet.h"
#include "app/Styling.h"
#include "kit/views/Style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

QLabel* keyCap(const QString& key, TextScaler* scaler, QWidget* parent) {
    auto* cap = new QLabel(key, parent);
    scaler->apply(cap, 12, QFont::Medium, FontDesign::rounded);
    cap->setObjectName(QStringLiteral("keyCap"));
    // Fixed in both directions, so that the cap stays at the size of its text when the row has
    // room to spare.
    cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    view_style::setLook(cap, view_style::Look::keyCap);
    return cap;
}

QWidget* groupCell(const ShortcutGroup& group, TextScaler* scaler, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new QLabel(group.title.toUpper(), cell);
    scaler->apply(title, 12, QFont::Bold);
    view_style::setTextColor(title, dorvik::style::appAccentColor());
    column->addWidget(title);
    // The caps column is at least 96 points wide and grows with its widest row, so that every cap
    // shows its whole name and the labels of a group start at one position.
    auto* rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(8);
    rows->setColumnMinimumWidth(0, 96);
    // The description column takes all spare width, which gives the wrapped text as much room as
    // the cell has.
    rows->setColumnStretch(1, 1);
    int r = 0;
    for (const ShortcutRow& row : group.items) {
        auto* caps = new QWidget(cell);
        caps->setObjectName(QStringLiteral("keyCaps"));
        auto* capsRow = new QHBoxLayout(caps);
        capsRow->setContentsMargins(0, 0, 0, 0);
        capsRow->setSpacing(4);
        for (const QString& key : row.keys) capsRow->addWidget(keyCap(key, scaler, caps));
        // The left alignment keeps the caps widget at its own width; filling a wider column would
        // spread the fixed caps apart.
        rows->addWidget(caps, r, 0, Qt::AlignLeft | Qt::AlignTop);
        auto* desc = new QLabel(row.desc, cell);
        desc->setWordWrap(true);
        scaler->apply(desc, 12);
        rows->addWidget(desc, r, 1, Qt::AlignTop);
        ++r;
    }
    column->addLayout(rows);
    // Takes the surplus height, so that the title and the rows stay together at the top.
    column->addStretch();
    return cell;
}

}  // namespace

KeyboardShortcutsOverlay::KeyboardShortcutsOverlay(TextScaler* scaler, QWidget* parent) : CardOverlay(680, parent) {
    setObjectName(QStringLiteral("keyboardShortcutsOverlay"));
    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Keyboard Shortcuts"), card());
    scaler->apply(title, 17, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch();
    QToolButton* close = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 18, {}, card());
    close->setObjectName(QStringLiteral("closeShortcuts"));
    close->setAccessibleName(QStringLiteral("Close shortcuts"));
    connect(close, &QToolButton::clicked, this, &KeyboardShortcutsOverlay::dismissRequested);
    header->addWidget(close);
    column->addLayout(header);
    column->addSpacing(14);

    // The grid scrolls when the window is too short for the whole card; its rows never squeeze.
    scroll_ = new QScrollArea(card());
    scroll_->setFrameShape(QFrame::NoFrame);
    // The grid follows the width of the viewport. This is needed because the horizontal scroll bar
    // is switched off.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget(scroll_);
    grid_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(18);
    const auto& groups = keyboardShortcutGroups();
    // Groups fill the grid row by row: group 0 goes to row 0, column 0, group 1 beside it, and
    // group 3 to row 1, column 1.
    for (std::size_t i = 0; i < groups.size(); ++i)
        grid->addWidget(groupCell(groups[i], scaler, grid_), static_cast<int>(i / 2), static_cast<int>(i % 2),
                        Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    scroll_->setWidget(grid_);
    column->addWidget(scroll_);

    column->addSpacing(16);
    auto* hint = new QLabel(QStringLiteral("Press ? or Esc to close"), card());
    scaler->apply(hint, 12);
    hint->setAlignment(Qt::AlignCenter);
    view_style::setTextColor(hint, view_style::secondaryText());
    column->addWidget(hint);

    connect(this, &CardOverlay::backdropClicked, this, &KeyboardShortcutsOverlay::dismissRequested);
    // Must come after scroll_ and grid_ are made and filled, as it reads the size hint of one and
    // sizes the other.
    fitGrid();
}

void KeyboardShortcutsOverlay::resizeEvent(QResizeEvent* event) {
    CardOverlay::resizeEvent(event);
    fitGrid();
}

// The grid gets its full height up to the room left in the overlay, and that room counts as at
// least 160. At an overlay height of 700 the room is 520: a grid of 400 gets 400, one of 900 gets
// 520 and scrolls. At a height of 300 the difference is 120, so the room is raised to 160.
void KeyboardShortcutsOverlay::fitGrid() {
    // Title, hint, paddings and a margin around the card take about 180 points.
    const int room = std::max(160, height() - 180);
    scroll_->setFixedHeight(std::min(grid_->sizeHint().height(), room));
}

}  // namespace dorvik
