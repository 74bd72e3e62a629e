#pragma once
// The empty state's tier picker: "Model tier", the Fast and Accurate segments, and the description and
// model of the tier shown. A tier the screen does not offer selects no segment and reads as Fast.
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace dorvik {

class TextScaler;
class TranscriptionControls;

class TranscriptTierPicker : public QWidget {
    Q_OBJECT
public:
    TranscriptTierPicker(TranscriptionControls& controls, TextScaler* scaler, QWidget* parent = nullptr);

    void refresh();
    const std::vector<QPushButton*>& segments() const { return segments_; }

private:
    TranscriptionControls& controls_;
    std::vector<QPushButton*> segments_;
    QLabel* description_ = nullptr;
    QLabel* model_ = nullptr;
};

}  // namespace dorvik
