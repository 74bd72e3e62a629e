/*
 * Shows a running import and lets the user cancel it. The constructor builds all the widgets once;
 * after that showProgress() only sets texts and values and switches visibility. Reports travel
 * from the model's progressChanged through a PacedCall, which reads the model's progress when it
 * fires, so skipped reports do not matter. Cancelling goes to the model, and the header's way back
 * also asks for the sheet to close.
 */
#include "import_ui/views/ImportingStageView.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/PacedCall.h"
#include "kit/views/Style.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/ImportStageTexts.h"
#include "import_ui/ImportViewModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace dorvik {
namespace {

// One line, shortened in the middle to its width; the whole name stays in the tool tip.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        updateGeometry();  // the layout sizes the label from the whole name, not the first one it saw
        refit();
    }
    // A minimum width of 0 lets the layout make the label narrower than its text; QLabel's own
    // hint would hold it at the width of the text on show.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // Rounded up: a label given exactly this width shows the whole text.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {text_fit::naturalWidth(full_, measure()) + m.left() + m.right(), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    text_fit::Measure measure() const {
        // The metrics are built on each call and held by value, so a changed font counts from the
        // next fit on and the function does not depend on the label's lifetime.
        return [metrics = QFontMetricsF(font())](const QString& s) { return metrics.horizontalAdvance(s); };
    }
    // Cuts from the whole name each time, so letters come back when the label widens. The hint
    // above is computed from full_ too, so a shortened text does not shrink the label further.
    void refit() { setText(text_fit::elide(full_, contentsRect().width(), Qt::ElideMiddle, measure())); }
    QString full_;
};

constexpr int kProgressPaceMs = 50;

QProgressBar* bar(const QString& name, const QColor& tint, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(name);
    b->setTextVisible(false);
    b->setMaximumWidth(480);
    b->setFixedHeight(6);
    QPalette palette = b->palette();
    // Highlight is the palette role Qt styles such as Fusion fill a progress bar with, so the tint
    // needs no style sheet.
    palette.setColor(QPalette::Highlight, tint);
    b->setPalette(palette);
    return b;
}

}  // namespace

ImportingStageView::ImportingStageView(ImportViewModel* vm, TextScaler* scaler, QWidget* parent)
    : ImportStageFrame(QStringLiteral("Import — Importing"), scaler, parent), vm_(vm) {
    setObjectName(QStringLiteral("importingStage"));
    connect(header(), &WizardHeaderBar::backRequested, this, [this] {
        // Cancelled before the signal, because its receivers take the sheet down.
        vm_->cancelImport();
        emit dismissRequested();
    });

    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(48, 48, 48, 48);
    stack->setSpacing(24);
    stack->addStretch();
    largeSpinner_ = activityIndicator(QStringLiteral("largeSpinner"), 160, body);
    stack->addWidget(largeSpinner_, 0, Qt::AlignHCenter);

    // One holder for everything that needs a progress value, so showProgress() can swap it for the
    // large spinner with a single call.
    groups_ = new QWidget(body);
    auto* groupsLayout = new QVBoxLayout(groups_);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->setSpacing(24);
    auto* one = new QVBoxLayout;
    one->setSpacing(12);
    count_ = new QLabel(groups_);
    count_->setObjectName(QStringLiteral("progressCount"));
    scaler->apply(count_, 14, QFont::Medium);
    one->addWidget(count_, 0, Qt::AlignHCenter);
    overall_ = bar(QStringLiteral("overallBar"), style::appAccentColor(), groups_);
    // With the maximum of 480 set in bar(), this fixes the width; centred in the layout, the bar
    // would otherwise take only its size hint.
    overall_->setMinimumWidth(480);
    one->addWidget(overall_, 0, Qt::AlignHCenter);
    groupsLayout->addLayout(one);

    auto* twoHolder = new QWidget(groups_);
    twoHolder->setMaximumWidth(600);
    auto* two = new QVBoxLayout(twoHolder);
    two->setContentsMargins(0, 0, 0, 0);
    two->setSpacing(6);
    auto* filename = new MiddleElidedLabel(twoHolder);
    filename->setObjectName(QStringLiteral("currentFilename"));
    filename->setAlignment(Qt::AlignHCenter);
    scaler->apply(filename, 13, QFont::Normal, FontDesign::monospaced);
    filename_ = filename;
    two->addWidget(filename_);
    QColor byteTint = style::appAccentColor();
    byteTint.setAlphaF(0.7f);
    byteBar_ = bar(QStringLiteral("byteBar"), byteTint, twoHolder);
    // Thousandths instead of bytes: QProgressBar counts in int, and a file of 5,000,000,000 bytes
    // is past its limit of 2,147,483,647.
    byteBar_->setRange(0, 1000);
    byteBar_->setMinimumWidth(480);
    two->addWidget(byteBar_, 0, Qt::AlignHCenter);
    byteText_ = new QLabel(twoHolder);
    byteText_->setObjectName(QStringLiteral("byteText"));
    scaler->apply(byteText_, 13, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(byteText_, view_style::secondaryText());
    two->addWidget(byteText_, 0, Qt::AlignHCenter);
    smallSpinner_ = activityIndicator(QStringLiteral("smallSpinner"), 48, twoHolder);
    two->addWidget(smallSpinner_, 0, Qt::AlignHCenter);
    groupsLayout->addWidget(twoHolder, 0, Qt::AlignHCenter);
    stack->addWidget(groups_);
    stack->addStretch();
    setBody(body);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    scaler->apply(cancel, 13);
    footer()->addStretch();
    footer()->addWidget(cancel);
    footer()->addStretch();
    // Does not close the sheet or touch the view; the next stage comes when the model changes it.
    connect(cancel, &QPushButton::clicked, this, [this] { vm_->cancelImport(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Answers only while the focus is on this stage or inside it, which is why
    // ImportView::showStage() moves the focus to a new stage.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Goes through the button, so Escape and the mouse share one path and a disabled button would
    // stop both.
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);

    // A copy reports every chunk it writes, and a bar repaints at once on each new value: the stage shows the
    // first report at once and then the latest every 50 ms.
    auto* pace = new PacedCall(kProgressPaceMs, [this] { showProgress(vm_->progress()); }, this);
    connect(vm_, &ImportViewModel::progressChanged, pace, &PacedCall::request);
    // The model may have progress already, and no signal will repeat it, so the first state is
    // drawn by hand.
    showProgress(vm_->progress());
}

// Chooses between three looks: no progress shows the large spinner alone, progress with bytes
// shows the byte bar and its text, and progress without them shows the small spinner in their
// place.
void ImportingStageView::showProgress(const std::optional<ImportProgress>& progress) {
    largeSpinner_->setVisible(!progress);
    groups_->setVisible(progress.has_value());
    // The texts keep their last values here, which nobody sees because their holder is hidden.
    if (!progress) return;
    count_->setText(QString::fromStdString(import_texts::progressCountText(*progress)));
    const import_texts::BarRange range = import_texts::overallBar(*progress);
    // The range goes first, since QProgressBar ignores a value outside it: after a range of 0 to
    // 3, a value of 5 out of 10 would be dropped if set before the new maximum.
    overall_->setRange(0, range.maximum);
    overall_->setValue(range.value);
    // The header declares a plain QLabel because the eliding class is local to this source; the
    // constructor always stores that class here, which makes the cast valid.
    static_cast<MiddleElidedLabel*>(filename_)->setFullText(QString::fromStdString(progress->currentFilename));
    const bool bytes = import_texts::showsByteProgress(*progress);
    byteBar_->setVisible(bytes);
    byteText_->setVisible(bytes);
    smallSpinner_->setVisible(!bytes);
    if (bytes) {
        byteBar_->setValue(import_texts::byteBarPerMille(*progress));
        byteText_->setText(QString::fromStdString(import_texts::bytesProgressText(*progress)));
    }
}

}  // namespace dorvik
