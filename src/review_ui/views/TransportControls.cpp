/*
 * Lays out three player buttons and a time readout that hold no playback logic. Clicks go to
 * callbacks stored in the widget, and what is shown comes in through setPlaying() and setTimes()
 * or setReadout(). A click on play therefore does not change the icon by itself. Icon sizes are
 * settled in applySymbolSizes(), once at the start and again on each scale change.
 */
#include "review_ui/views/TransportControls.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/PlayerControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace dorvik {

namespace pc = player_controls;

namespace {
// Symbols sized like the text beside them: the body size for the steps, larger for play/pause.
constexpr double kStepSymbolSize = 13;
constexpr double kPlayPauseSymbolSize = 20;
constexpr double kReadoutSize = 13;

// The click handler keeps a reference to the callback, not a copy, so one set or replaced after
// construction is the one that runs. The argument must therefore be a member that lives as long as
// the button, not a temporary.
QToolButton* transportButton(const QString& symbol, const QString& toolTip, const QString& name, QWidget* parent,
                             const std::function<void()>& action) {
    QToolButton* button = view_style::symbolButton(symbol, kStepSymbolSize, toolTip, parent);
    button->setObjectName(name);
    // Space, comma and full stop are the window's keys; a focused button would act on them a second time.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, parent, [&action] {
        if (action) action();
    });
    return button;
}
}  // namespace

TransportControls::TransportControls(TextScaler* scaler, QWidget* parent) : QWidget(parent), scaler_(scaler) {
    setObjectName(QStringLiteral("transportControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    stepBackward_ = transportButton(pc::kStepBackwardSymbol, pc::kStepBackwardToolTip, QStringLiteral("stepBackward"),
                                    this, onStepBackward_);
    playPause_ = transportButton(pc::playPauseSymbol(false), pc::playPauseToolTip(false), QStringLiteral("playPause"),
                                 this, onTogglePlay_);
    stepForward_ = transportButton(pc::kStepForwardSymbol, pc::kStepForwardToolTip, QStringLiteral("stepForward"),
                                   this, onStepForward_);
    readout_ = new QLabel(pc::readout(0, 0), this);
    readout_->setObjectName(QStringLiteral("timeReadout"));
    scaler_->apply(readout_, kReadoutSize, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(readout_, view_style::secondaryText());
    row->addWidget(stepBackward_, 0, Qt::AlignVCenter);
    row->addWidget(playPause_, 0, Qt::AlignVCenter);
    row->addWidget(stepForward_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(readout_, 0, Qt::AlignVCenter);
    // transportButton() gave all three buttons the step size; this brings play/pause to its larger
    // one.
    applySymbolSizes();
    connect(scaler_, &TextScaler::scaleChanged, this, [this] { applySymbolSizes(); });
}

void TransportControls::setPlaying(bool isPlaying) {
    // Repeated calls with the same state return here, so icon and tooltip are made anew only on a
    // change.
    if (isPlaying == isPlaying_) return;
    isPlaying_ = isPlaying;
    playPause_->setIcon(symbols::icon(pc::playPauseSymbol(isPlaying_)));
    playPause_->setToolTip(pc::playPauseToolTip(isPlaying_));
}

void TransportControls::setTimes(double currentTime, double duration) {
    readout_->setText(pc::readout(currentTime, duration));
}

// Writes to the same label as setTimes(), so the later call wins.
void TransportControls::setReadout(const QString& text) { readout_->setText(text); }

void TransportControls::addAfterSteps(QWidget* widget) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Inserts behind the step button and the widgets added earlier, but ahead of the stretch. The
    // step button is at index 2, so with added_ at 0 the first widget goes to 3 and the next to 4,
    // in call order.
    row->insertWidget(row->indexOf(stepForward_) + 1 + added_++, widget, 0, Qt::AlignVCenter);
}

void TransportControls::applySymbolSizes() {
    const auto side = [this](double size) {
        const int s = qRound(style::scaledPointSize(size, scaler_->scale()));
        return QSize(s, s);
    };
    stepBackward_->setIconSize(side(kStepSymbolSize));
    stepForward_->setIconSize(side(kStepSymbolSize));
    playPause_->setIconSize(side(kPlayPauseSymbolSize));
}

}  // namespace dorvik
