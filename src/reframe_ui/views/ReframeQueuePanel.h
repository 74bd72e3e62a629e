#pragma once
// The compact panel of the reframe queue: "Queue", "Clear completed" while a job is finished, and the last five
// jobs with their status icon, name, progress or error, and Cancel or Reveal. Rows are rebuilt when a job
// comes, goes or changes status; progress alone only moves the bars. The rows scroll within the height of two,
// so the preview above keeps its room however many jobs are listed; the first job under way is scrolled into
// view whenever the rows are rebuilt.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;
class QPushButton;
class QScrollArea;

namespace dorvik {

class ReframeQueueService;
class TextScaler;

class ReframeQueuePanel : public QWidget {
    Q_OBJECT
public:
    ReframeQueuePanel(ReframeQueueService& queue, TextScaler* scaler, QWidget* parent = nullptr);

    QPushButton* clearCompletedButton() const { return clear_; }
    QScrollArea* rowsArea() const { return scroll_; }

    static constexpr int kVisibleRows = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitRows();
    void showActiveRow();

    ReframeQueueService& queue_;
    TextScaler* scaler_;
    QPushButton* clear_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    std::vector<std::string> shape_;
    QPointer<QWidget> activeRow_;
};

}  // namespace dorvik
