/*
 * Shows the reframe queue as a short scrolling list with one row per job. The service's
 * jobsChanged signal drives everything: each one compares the ids and statuses now shown with
 * those of the last build, then either moves the progress bars in place or throws the rows away
 * and builds new ones. A rebuild ends by fitting the list's height to its rows and scrolling to
 * the first active job. Row buttons act through copies of the id or path they need, so no row
 * holds on to a job.
 */
#include "reframe_ui/views/ReframeQueuePanel.h"

#include "app/Styling.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "output_ui/views/FileBrowserReveal.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeBatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvik {

namespace {
using Job = ReframeQueueService::Job;
using Status = Job::Status;

// Takes no focus, so a click leaves the keyboard where it was. The size hint of a button made here
// also sets the row height in refresh() and fitRows(), so a change of style changes the whole
// list.
QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    view_style::styleBorderedButton(b);
    view_style::tightenBorderedButton(b, true);
    return b;
}

// The fixed 14 pixel width matches the busy bar of a running row, so the names line up whatever
// the status.
QLabel* iconLabel(const QString& symbol, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbols::icon(symbol, tint).pixmap(12, 12));
    label->setFixedSize(14, 14);
    return label;
}
}  // namespace

// Keeps a reference to the queue, which must outlive the panel; the scaler may be null, and then
// fonts stay as they are. refresh() comes last because it uses the clear button, the scroll area
// and the row layout.
ReframeQueuePanel::ReframeQueuePanel(ReframeQueueService& queue, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), queue_(queue), scaler_(scaler) {
    setObjectName(QStringLiteral("reframeQueuePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Queue"), this);
    if (scaler_) scaler_->apply(title, 12, QFont::DemiBold);
    view_style::setTextColor(title, view_style::secondaryText());
    header->addWidget(title);
    header->addStretch(1);
    clear_ = smallButton(QStringLiteral("Clear completed"), this);
    connect(clear_, &QPushButton::clicked, this, [this] { queue_.clearCompleted(); });
    // Its place is kept while hidden, so the panel does not grow when the first job finishes.
    QSizePolicy keepPlace = clear_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keepPlace);
    header->addWidget(clear_);
    column->addLayout(header);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);  // the rows sit on the panel's own ground
    auto* host = new QWidget(scroll_);
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    // The host already has its layout here, as QScrollArea needs for the contents to show.
    scroll_->setWidget(host);
    column->addWidget(scroll_);
    // New rows are placed, and the scroll range grows to hold them, in layout passes after the rebuild: the
    // job under way is brought into view at each of those steps.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ReframeQueuePanel::showActiveRow);
    connect(&queue_, &ReframeQueueService::jobsChanged, this, &ReframeQueuePanel::refresh);
    // The signal only tells of later changes, so jobs already queued are picked up by hand.
    refresh();
}

void ReframeQueuePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(ground, style::panelGround());
}

// Runs on each change of the queue. The job pointers are used only within this call.
void ReframeQueuePanel::refresh() {
    const auto shown = reframe_batch::panelJobs(queue_.jobs());
    // Judged from the whole queue rather than the rows shown, and before the early return below,
    // so it is brought up to date on each signal.
    clear_->setVisible(reframe_batch::showsClearCompleted(queue_.jobs()));
    std::vector<std::string> shape;
    // A job "a7" with status number 1 gives "a7:1". Progress from 0.25 to 0.5 leaves that alone,
    // while a new status, a new job or another order changes the list and forces a rebuild.
    // Anything else a row shows is read only at a rebuild.
    for (const Job* job : shown) shape.push_back(job->id + ":" + std::to_string(int(job->status)));
    if (shape == shape_) {
        // Only progress moved.
        for (const Job* job : shown) {
            const QString id = QString::fromStdString(job->id);
            // Only running rows carry these names, so the lookup gives null for the others. The
            // bar counts in thousandths: 0.425 becomes 425.
            if (auto* bar = findChild<QProgressBar*>(QStringLiteral("progress:") + id))
                bar->setValue(int(job->progress * 1000));
            if (auto* text = findChild<QLabel*>(QStringLiteral("percent:") + id))
                text->setText(reframe_batch::percentText(job->progress));
        }
        return;
    }
    shape_ = shape;
    // takeAt hands over the layout item but not its widget, which still belongs to the host, so
    // both are deleted. The row's labels, bars and buttons go with it.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* host = scroll_->widget();
    QWidget* firstActive = nullptr;
    for (const Job* job : shown) {
        const QString id = QString::fromStdString(job->id);
        auto* line = new QWidget(host);
        // Every row as tall as a row's button, whatever it shows, so the panel's height never follows the
        // mix of running, pending and finished rows in view.
        line->setFixedHeight(clear_->sizeHint().height());
        if (job->isActive() && !firstActive) firstActive = line;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        switch (job->status) {
            case Status::pending: row->addWidget(iconLabel(QStringLiteral("clock"), view_style::secondaryText(), line)); break;
            case Status::running: {
                auto* busy = new QProgressBar(line);
                // An empty range makes Qt draw a busy indicator without a value; the measured bar
                // follows after the name.
                busy->setRange(0, 0);
                busy->setTextVisible(false);
                busy->setFixedSize(14, 6);
                view_style::setLook(busy, view_style::Look::progressBar);
                row->addWidget(busy);
                break;
            }
            case Status::done:
                row->addWidget(iconLabel(QStringLiteral("checkmark.circle.fill"), style::successColor(), line));
                break;
            case Status::cancelled:
                row->addWidget(iconLabel(QStringLiteral("xmark.circle"), view_style::secondaryText(), line));
                break;
            case Status::failed:
                row->addWidget(iconLabel(QStringLiteral("exclamationmark.triangle.fill"), style::errorColor(), line));
                break;
        }
        // Eliding in the middle keeps both the start and the end of a long name readable.
        auto* name = new ElidedLabel(1, Qt::ElideMiddle, line);
        name->setFullText(QString::fromStdString(job->displayName));
        name->setObjectName(QStringLiteral("name:") + id);
        if (scaler_) scaler_->apply(name, 12);
        view_style::setTextColor(name, view_style::primaryText());
        row->addWidget(name, 1);
        if (job->status == Status::running) {
            auto* bar = new QProgressBar(line);
            // The id in the name is how the progress-only path finds this bar again without a
            // rebuild.
            bar->setObjectName(QStringLiteral("progress:") + id);
            bar->setRange(0, 1000);
            bar->setValue(int(job->progress * 1000));
            bar->setTextVisible(false);
            bar->setFixedWidth(100);
            view_style::setLook(bar, view_style::Look::progressBar);
            row->addWidget(bar);
            auto* percent = new QLabel(reframe_batch::percentText(job->progress), line);
            percent->setObjectName(QStringLiteral("percent:") + id);
            // Equal digit widths keep the text from shifting as the number climbs.
            if (scaler_) scaler_->apply(percent, 12, QFont::Normal, FontDesign::monospaced);
            view_style::setTextColor(percent, view_style::secondaryText());
            row->addWidget(percent);
        }
        // A failure without a message shows just its icon and name.
        if (job->status == Status::failed && job->errorMessage) {
            auto* error = new ElidedLabel(1, Qt::ElideRight, line);
            error->setFullText(QString::fromStdString(*job->errorMessage));
            if (scaler_) scaler_->apply(error, 12);
            view_style::setTextColor(error, style::errorColor());
            row->addWidget(error, 1);
        }
        if (job->isActive()) {
            QPushButton* cancel = smallButton(QStringLiteral("Cancel"), line);
            // The click comes long after this call, so the lambda holds its own copy of the id.
            const std::string jobId = job->id;
            connect(cancel, &QPushButton::clicked, this, [this, jobId] { queue_.cancel(jobId); });
            row->addWidget(cancel);
        } else if (job->status == Status::done && job->resolvedOutputFile) {
            QPushButton* reveal = smallButton(QStringLiteral("Reveal"), line);
            const std::filesystem::path file = *job->resolvedOutputFile;
            connect(reveal, &QPushButton::clicked, this, [file] { revealInFileBrowser(file); });
            row->addWidget(reveal);
        }
        rows_->addWidget(line);
    }
    // Counts the rows in the layout, so it has to follow the loop.
    fitRows();
    // The job under way stays in sight when finished rows sit above it.
    activeRow_ = firstActive;
    if (firstActive) firstActive->installEventFilter(this);
    showActiveRow();
}

// Watches the active row only, and passes the event on so the row still handles it.
bool ReframeQueuePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == activeRow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) showActiveRow();
    return QWidget::eventFilter(watched, event);
}

// Zero margins scroll no further than needed. With no active job the list stays where the user
// left it.
void ReframeQueuePanel::showActiveRow() {
    if (activeRow_) scroll_->ensureWidgetVisible(activeRow_, 0, 0);
}

// With buttons 24 high and a spacing of 4, three rows take 3 * 24 + 2 * 4 = 80. Rows past
// kVisibleRows are reached by scrolling, and the max keeps an empty list at 0 instead of -4.
void ReframeQueuePanel::fitRows() {
    const int shown = std::min(rows_->count(), kVisibleRows);
    scroll_->setFixedHeight(shown * clear_->sizeHint().height() + std::max(shown - 1, 0) * rows_->spacing());
}

}  // namespace dorvik
