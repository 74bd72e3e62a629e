#include "app/views/CardOverlay.h"

#include "app/views/Style.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace dorvik {
namespace {

// The card's own surface: grey 0.13, rounded 14, with the contrast-aware border. It swallows clicks.
class CardSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.13f, 0.13f, 0.13f));
        p.drawRoundedRect(r, 14, 14);
        viewstyle::paintControlBorder(p, r, 14, 0.12);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

CardOverlay::CardOverlay(int cardWidth, QWidget* parent) : QWidget(parent), card_(new CardSurface(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    card_->setFixedWidth(cardWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 128));
    card_->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(card_, 0, Qt::AlignCenter);
    parent->installEventFilter(this);
    followParent();
}

bool CardOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
    return QWidget::eventFilter(watched, event);
}

void CardOverlay::followParent() {
    setGeometry(parentWidget()->rect());
    raise();
}

void CardOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 140));  // black at 0.55
}

void CardOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) emit backdropClicked();
}

}  // namespace dorvik
