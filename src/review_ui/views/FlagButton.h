#pragma once
// A pill-shaped toggle for one flag of a clip: symbol and title, filled in the flag's colour while on.
// A click only reports the wish; the owner flips the flag and passes the new state back.
#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace dorvik {

class TextScaler;

class FlagButton : public QAbstractButton {
    Q_OBJECT
public:
    FlagButton(const QString& title, const QString& symbol, const std::optional<QString>& shortcut,
               const QColor& activeColor, TextScaler* scaler, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    QColor activeColor() const { return activeColor_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    double iconSize() const;
    QString symbol_;
    QColor activeColor_;
    TextScaler* scaler_;
    bool on_ = false;
};

}  // namespace dorvik
