#pragma once
// Five star buttons and a clear button for a rating from 0 (unrated) to 5. It shows the rating it is
// given and reports the one the user chose; the owner stores it and passes it back.
#include <QWidget>

#include <array>

class QToolButton;

namespace dorvik {

class TextScaler;

class StarRating : public QWidget {
    Q_OBJECT
public:
    explicit StarRating(TextScaler* scaler, QWidget* parent = nullptr);

    int rating() const { return rating_; }
    void setRating(int rating);

signals:
    void ratingChosen(int rating);

private:
    void refresh();
    TextScaler* scaler_;
    int rating_ = 0;
    std::array<QToolButton*, 5> stars_{};
    QToolButton* clear_;
};

}  // namespace dorvik
