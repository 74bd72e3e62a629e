#pragma once
// A layer over a whole window: a dimmed backdrop that reports clicks, and a floating card centred
// on it whose clicks never reach the backdrop.
#include <QWidget>

namespace dorvik {

class CardOverlay : public QWidget {
    Q_OBJECT
public:
    CardOverlay(int cardWidth, QWidget* parent);
    // The card's content goes into this widget (it has no layout yet).
    QWidget* card() const { return card_; }

signals:
    void backdropClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followParent();
    QWidget* card_;
};

}  // namespace dorvik
