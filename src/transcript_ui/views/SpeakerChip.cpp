/*
 * Puts two flat buttons in a row and paints the capsule behind them. Clicks and menu items go to
 * the panel model, and each paint asks the model for the chip's state to choose fill and outline.
 * The speaker is a copy taken at construction, and the chip listens to no signal of the model, so
 * after a change its owner has to repaint or replace it. The model is held by reference and must
 * outlive the chip.
 */
#include "transcript_ui/views/SpeakerChip.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/SpeakersPanelModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace dorvik {

SpeakerChip::SpeakerChip(SpeakersPanelModel& model, TranscriptSpeaker speaker, bool textSelected,
                         speaker_menus::NamePrompt prompt, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), model_(model), speaker_(std::move(speaker)), prompt_(std::move(prompt)) {
    setObjectName(QStringLiteral("speakerChip"));
    const QString name = QString::fromStdString(speaker_.displayName);
    const QColor color = style::speakerColor(speaker_.colorName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("speakerChipButton"));
    view_style::setLook(button_, view_style::Look::plainTextButton);
    // Without this a click would take the keyboard focus from the widget that has it.
    button_->setFocusPolicy(Qt::NoFocus);
    // Worded once, from the state at construction; unlike the painted look it does not follow
    // later changes.
    button_->setToolTip(SpeakersPanelModel::chipHelp(textSelected, model_.chipState(speaker_.id), name));
    auto* inner = new QHBoxLayout(button_);
    inner->setContentsMargins(6, 2, 2, 2);
    inner->setSpacing(4);
    auto* dot = new QWidget(button_);
    dot->setFixedSize(8, 8);
    view_style::styleDot(dot, color, 4);
    auto* text = new QLabel(name, button_);
    view_style::setLook(text, view_style::Look::transparentLabel);
    if (scaler) scaler->apply(text, 12);
    inner->addWidget(dot);
    inner->addWidget(text);
    // The button draws no text of its own: it is as large as the dot and the name, at every text size they take.
    inner->setSizeConstraint(QLayout::SetMinimumSize);
    const std::string id = speaker_.id;
    SpeakersPanelModel* m = &model_;
    // Passes the same selection flag the tooltip was worded for, even if the selection has changed
    // since.
    connect(button_, &QPushButton::clicked, this, [m, id, textSelected] { m->speakerChipTapped(id, textSelected); });

    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("speakerChipMenu"));
    view_style::setLook(menuButton_, view_style::Look::plainSymbolButton);
    menuButton_->setIcon(symbols::icon(QStringLiteral("ellipsis"), view_style::secondaryText()));
    menuButton_->setIconSize(QSize(12, 12));
    menuButton_->setFixedWidth(22);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    menuButton_->setToolTip(speaker_texts::menuHelp(name));
    menu_ = new QMenu(menuButton_);
    view_style::setLook(menu_, view_style::Look::compactMenu);
    // Filled as it opens, so it shows the filter as it is then.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // Without this each opening would append another full set of items.
        menu_->clear();
        fillMenu(*menu_);
    });
    // Opened by hand rather than as the button's menu, which would draw the menu arrow the chip does without.
    connect(menuButton_, &QToolButton::clicked, this,
            [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    row->addWidget(button_);
    row->addWidget(menuButton_);
}

void SpeakerChip::fillMenu(QMenu& menu) { speaker_menus::fillChipMenu(menu, model_, speaker_, prompt_); }

void SpeakerChip::paintEvent(QPaintEvent*) {
    const auto look = SpeakersPanelModel::chipLook(model_.chipState(speaker_.id));
    const QColor color = style::speakerColor(speaker_.colorName);
    QColor fill = color;
    fill.setAlphaF(float(look.fillOpacity));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the outline would fall outside the widget and be cut
    // off. An outline 2 wide moves each side in by 1; with none the capsule fills the widget.
    const double inset = look.outlineWidth / 2;
    const QRectF capsule = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = capsule.height() / 2;
    p.setBrush(fill);
    // A pen of width 0 still draws a thin line in Qt, so a chip without an outline needs NoPen.
    if (look.outlineWidth > 0)
        p.setPen(QPen(color, look.outlineWidth));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(capsule, radius, radius);
}

void SpeakerChip::contextMenuEvent(QContextMenuEvent* event) {
    // Made for this one click and gone when the call returns, so unlike menu_ it starts empty and
    // needs no clearing.
    QMenu menu(this);
    view_style::setLook(&menu, view_style::Look::compactMenu);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

}  // namespace dorvik
