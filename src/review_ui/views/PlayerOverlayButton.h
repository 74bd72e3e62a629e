#pragma once
// The large round play/pause button that floats centred over the picture. It fades out and shrinks while
// not shown, and while not shown it lets every click through to what lies beneath.
#include <QAbstractButton>
#include <QIcon>

#include <functional>

class QVariantAnimation;

namespace dorvik {

class TextScaler;

class PlayerOverlayButton : public QAbstractButton {
    Q_OBJECT
public:
    // Floats over `parent` (the player view), kept centred in it.
    PlayerOverlayButton(TextScaler* scaler, QWidget* parent);

    bool isPlaying() const { return isPlaying_; }
    void setPlaying(bool isPlaying);

    // Named apart from QWidget's visibility: the widget stays in place and only fades.
    bool isOverlayVisible() const { return isOverlayVisible_; }
    void setOverlayVisible(bool visible);

    void setOnToggle(std::function<void()> onToggle) { onToggle_ = std::move(onToggle); }

    // How far the button has faded in, from 0 (hidden) to 1 (shown).
    double shown() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreInParent();

    TextScaler* scaler_;
    bool isPlaying_ = false;
    bool isOverlayVisible_ = true;
    double shown_ = 1;
    QIcon symbol_;
    QVariantAnimation* fade_;
    std::function<void()> onToggle_;
};

}  // namespace dorvik
