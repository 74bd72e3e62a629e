#include "app/views/CardOverlay.h"

#include "app/Styling.h"
#include "kit/views/Style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <vector>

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
        p.setBrush(style::cardGround());
        p.drawRoundedRect(r, 14, 14);
        view_style::paintControlBorder(p, r, 14, 0.12);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

// The shadow: black at 0.5, blurred by about 30 points, 12 points below the card. It is painted by
// the layer itself: a graphics effect on the card would nest inside the layer's fade, which Qt
// cannot draw.
constexpr int kShadowBoxRadius = 10;  // three box passes of this radius approximate the blur
constexpr int kShadowMargin = 3 * kShadowBoxRadius;
constexpr int kShadowOffsetY = 12;

void boxBlurPass(std::vector<float>& a, int w, int h, bool horizontal) {
    const int n = horizontal ? w : h, lines = horizontal ? h : w, r = kShadowBoxRadius;
    std::vector<float> line(static_cast<std::size_t>(n));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return a[static_cast<std::size_t>(horizontal ? l * w + i : i * w + l)];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? at(i) : 0.0f;
        for (int i = 0; i < n; ++i) {
            line[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * r + 1);
            const int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= at(out);
            if (in < n) sum += at(in);
        }
        for (int i = 0; i < n; ++i) at(i) = line[static_cast<std::size_t>(i)];
    }
}

QImage blurredShadow(QSize card, double cornerRadius) {
    const int w = card.width() + 2 * kShadowMargin, h = card.height() + 2 * kShadowMargin;
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(style::scrim(128));
        p.drawRoundedRect(QRectF(kShadowMargin, kShadowMargin, card.width(), card.height()), cornerRadius,
                          cornerRadius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y * w + x)] = qAlpha(shape.pixel(x, y));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, w, h, true);
        boxBlurPass(alpha, w, h, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The shadow is black: premultiplied, a pixel is its alpha alone.
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<QRgb>(qBound(0, qRound(alpha[static_cast<std::size_t>(y * w + x)]), 255)) << 24;
    }
    return out;
}

}  // namespace

CardOverlay::CardOverlay(int cardWidth, QWidget* parent) : QWidget(parent), card_(new CardSurface(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    card_->setFixedWidth(cardWidth);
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
    p.fillRect(rect(), style::scrim(140));  // black at 0.55
    const QRect card = card_->geometry();
    if (shadow_.isNull() || shadow_.size() != card.size() + QSize(2 * kShadowMargin, 2 * kShadowMargin))
        shadow_ = blurredShadow(card.size(), 14);
    p.drawImage(card.topLeft() + QPoint(-kShadowMargin, kShadowOffsetY - kShadowMargin), shadow_);
}

void CardOverlay::fade(bool in, std::function<void()> finished) {
    QPointer<QGraphicsOpacityEffect> effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(in ? 0.0 : 1.0);
    setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, in, effect, finished = std::move(finished)] {
        // A shown layer drops the effect so that its content draws directly again.
        if (in && effect && graphicsEffect() == effect) setGraphicsEffect(nullptr);
        if (finished) finished();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CardOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) emit backdropClicked();
}

}  // namespace dorvik
