#pragma once
// The strip under the colour workspace that applies the current grade to every batch candidate; shown only
// while there are two or more.
#include <QWidget>

#include <cstddef>

class QLabel;
class QPushButton;

namespace dorvik {

class TextScaler;

class BatchApplyBar : public QWidget {
    Q_OBJECT
public:
    explicit BatchApplyBar(TextScaler* scaler, QWidget* parent = nullptr);

    void setCandidateCount(std::size_t count);
    QPushButton* applyButton() const { return apply_; }
    QLabel* countLabel() const { return count_; }

signals:
    void applyRequested();

private:
    QLabel* count_;
    QPushButton* apply_;
};

}  // namespace dorvik
