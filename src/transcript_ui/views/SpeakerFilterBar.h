#pragma once
// The bar under the speakers panel while the filter names a speaker of the loaded transcript: the filter's
// symbol and sentence on a faint ground of the speaker's colour, "Subclip all turns" and "Show all".
#include <QColor>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace dorvik {

class SpeakersPanelModel;
class TextScaler;

class SpeakerFilterBar : public QWidget {
    Q_OBJECT
public:
    SpeakerFilterBar(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent = nullptr);
    void refresh();

    QLabel* text() const { return text_; }
    QPushButton* subclipButton() const { return subclip_; }
    QPushButton* showAllButton() const { return showAll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeakersPanelModel& model_;
    std::string speakerId_;
    QColor color_;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* subclip_ = nullptr;
    QPushButton* showAll_ = nullptr;
};

}  // namespace dorvik
