#pragma once
// A layer over a whole window: a dimmed backdrop that reports clicks, and a floating card centred
// on it whose clicks never reach the backdrop.
#include <QImage>
#include <QWidget>

#include <functional>

namespace dorvik {

class CardOverlay : public QWidget {
    Q_OBJECT
public:
    CardOverlay(int cardWidth, QWidget* parent);
    // The card's content goes into this widget (it has no layout yet).
    QWidget* card() const { return card_; }
    // Fades the whole layer in or out over 0.15 s (ease in-out); `finished` runs at the end.
    void fade(bool in, std::function<void()> finished);

signals:
    void backdropClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followParent();
    QWidget* card_;
    QImage shadow_;  // the card's drop shadow for its current size, blurred once

};

}  // namespace dorvik
