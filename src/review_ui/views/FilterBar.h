#pragma once
// The two-row bar above the clip list: filter chips, the rating and sort menus, the search box, the
// count of items and the two bulk export-flag buttons. It keeps nothing of its own: it writes the shared
// ReviewState and redraws whenever a field it shows changes or the window passes new counts.
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace dorvik {

class ReviewState;
class TextScaler;

class FilterBar : public QWidget {
    Q_OBJECT
public:
    FilterBar(ReviewState& state, int visibleCount, int totalCount, std::function<void()> onAddToSelects,
              std::function<void()> onRemoveFromSelects, TextScaler* scaler, QWidget* parent = nullptr);

    // The items the list shows now and would show without filters.
    void setCounts(int visibleCount, int totalCount);

private:
    void refresh();

    ReviewState& state_;
    int visibleCount_;
    int totalCount_;
    std::function<void()> onAddToSelects_;
    std::function<void()> onRemoveFromSelects_;
    std::vector<QToolButton*> chips_;
    QToolButton* rating_;
    QToolButton* sort_;
    QLineEdit* search_;
    QToolButton* clearSearch_;
    QLabel* count_;
    QToolButton* addToSelects_;
    QToolButton* removeFromSelects_;
};

}  // namespace dorvik
