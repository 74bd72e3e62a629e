#include "app/views/TabTipBanner.h"

#include "app/Styling.h"
#include "app/TabTip.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace dorvik {

TabTipBanner::TabTipBanner(DorvikMode mode, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabTipBanner"));
    const TabTip tip = tabTipFor(mode);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbols::icon(tip.symbol, dorvik::style::appAccentColor()).pixmap(16, 16));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* text = new QLabel(tip.text, this);
    text->setObjectName(QStringLiteral("tipText"));
    text->setWordWrap(true);
    scaler->apply(text, 13);
    row->addWidget(text, 1);
    row->addSpacing(8);
    QToolButton* dismiss = view_style::symbolButton(QStringLiteral("xmark"), 11, QStringLiteral("Dismiss this tip"), this);
    dismiss->setObjectName(QStringLiteral("dismissTip"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss tip"));
    dismiss->setFixedSize(22, 22);
    view_style::setLook(dismiss, view_style::Look::roundSymbolButton);
    connect(dismiss, &QToolButton::clicked, this, &TabTipBanner::dismissRequested);
    row->addWidget(dismiss, 0, Qt::AlignTop);
}

void TabTipBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor background = dorvik::style::appAccentColor();
    background.setAlphaF(0.1f);
    p.fillRect(rect(), background);
    p.fillRect(QRect(0, height() - 1, width(), 1), style::veil(20));
}

}  // namespace dorvik
