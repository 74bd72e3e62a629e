#pragma once
// A row of mutually exclusive segments; the current one is drawn on the accent colour. Pressing a
// segment reports its index, also when it is already current; the owner sets the current index back.
#include <QWidget>

#include <vector>

class QPushButton;

namespace dorvik {

class TextScaler;

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString text;
        QString symbol;  // empty: text only
    };
    SegmentedPicker(const std::vector<Segment>& segments, TextScaler* scaler, double fontSize, QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    QPushButton* segment(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

signals:
    void pressed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    std::vector<QPushButton*> buttons_;
    std::vector<QString> symbols_;
    int current_ = -1;
};

}  // namespace dorvik
