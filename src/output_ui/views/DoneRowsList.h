#pragma once
// A done screen's list at its whole height inside the scrolling report, painted by a DoneRowDelegate: only
// the rows in view are painted. Rows of one height (the succeeded ones) are measured once, as long as none has a
// note under its name; rows whose error or note takes one or two lines are measured each, again when the width
// changes. Space on the current row presses its Reveal button; the list takes the focus only when its rows have one.
#include "kit/views/InlineListView.h"

namespace dorvik {

class DoneRowDelegate;
class DoneRowsModel;
class TextScaler;

class DoneRowsList : public InlineListView {
    Q_OBJECT
public:
    enum class Heights { uniform, perRow };

    DoneRowsList(Heights heights, TextScaler* scaler, QWidget* parent = nullptr);

    DoneRowsModel* rows() const { return rows_; }
    DoneRowDelegate* rowDelegate() const { return delegate_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of all rows again when they differ (InlineListView takes the first one's for all).
    void refitRows();

    Heights heights_;
    DoneRowsModel* rows_;
    DoneRowDelegate* delegate_;
};

}  // namespace dorvik
