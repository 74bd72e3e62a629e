/*
 * Builds the grade controls once, top to bottom, and then keeps them in step through refresh,
 * which copies the draft and the controls' state into the widgets. User input goes the other way,
 * from signal handlers to controls_ or controller_. refreshing_ keeps the two directions apart, so
 * that a value set by refresh is not taken for an edit. A slider edit has two parts, the changed
 * value and an end that closes the interaction; endSliderStep, endSwipe and eventFilter decide
 * when a change by key, wheel, touchpad or drag has ended.
 */
#include "color/ui/views/ColorControlsPanel.h"

#include "app/Styling.h"
#include "color/ui/ColorControls.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorViewModel.h"
#include "color/ui/views/MenuPicker.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/Background.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace dorvik {
namespace {

using color_texts::SliderField;

// QSlider holds whole numbers, so an intensity from 0 to 1 is spread over 0 to 1000: 0.375 sits at
// 375, and the handler divides by the same constant to get it back.
constexpr int kIntensitySteps = 1000;

// With a null scaler the label keeps its default font, and size, weight and design go unused.
QLabel* label(const QString& text, TextScaler* scaler, double size, QFont::Weight weight, QWidget* parent,
              bool secondary = false, FontDesign design = FontDesign::default_) {
    auto* l = new QLabel(text, parent);
    if (scaler) scaler->apply(l, size, weight, design);
    if (secondary) view_style::setTextColor(l, view_style::secondaryText());
    return l;
}

QPushButton* smallButton(const QString& text, TextScaler* scaler, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    view_style::styleBorderedButton(b);
    view_style::tightenBorderedButton(b, true);
    if (scaler) scaler->apply(b, 11);
    // Tab reaches the button but a click does not focus it, so pressing one leaves the keyboard
    // focus on the slider being stepped.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// An orange warning mark with a text beside it, on an orange tint when `tinted`.
QWidget* warningRow(QLabel*& text, TextScaler* scaler, QWidget* parent, bool tinted) {
    // `text` is an out parameter: it is pointed at the label made inside the row, and the caller
    // sets its words later. The row's parent owns both.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(tinted ? 8 : 0, tinted ? 6 : 0, tinted ? 8 : 0, tinted ? 6 : 0);
    line->setSpacing(6);
    auto* mark = new QLabel(row);
    mark->setPixmap(symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), style::warningColor()).pixmap(14, 14));
    mark->setAlignment(Qt::AlignTop);
    text = label({}, scaler, 12, QFont::Normal, row, true);
    text->setWordWrap(true);
    line->addWidget(mark, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    if (tinted) view_style::fillBackground(row, style::withAlpha(style::warningColor(), 26));
    return row;
}

void fillMenu(QComboBox* box, const ColorControls::Menu& menu) {
    // Clearing, adding and selecting all move the current row; with signals blocked, a rebuild
    // during refresh does not reach listeners as a change.
    const QSignalBlocker block(box);
    box->clear();
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    int current = -1;
    for (const auto& item : menu.items) {
        if (item.isSection) {
            // A section takes two rows, a separator and a heading, so rows in the box run ahead of
            // menu.items. An item, a section and another item land on row 0, rows 1 and 2, and row
            // 3, which is why positions are read from box->count().
            box->insertSeparator(box->count());
            box->addItem(QString::fromStdString(item.text));
            if (model) {
                QStandardItem* row = model->item(box->count() - 1);
                // With both flags off, the mouse and the arrow keys pass over the heading, so it
                // cannot be chosen as if it were an item.
                row->setFlags(row->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
                QFont f = box->font();
                f.setWeight(QFont::DemiBold);
                row->setFont(f);
            }
            continue;
        }
        // An item without a value carries an invalid QVariant. The LUT handler turns that into an
        // empty choice, and the preset handler ignores it.
        box->addItem(QString::fromStdString(item.text),
                     item.value ? QVariant(QString::fromStdString(*item.value)) : QVariant());
        if (item.value == menu.selected) current = box->count() - 1;
    }
    // With no match the first row is shown; if several items match, the last one wins.
    box->setCurrentIndex(current < 0 ? 0 : current);
}

// The inverse of the step arithmetic in sliderRow. With a minimum of -1 and a step of 0.01, a
// value of 0.25 gives position 125; rounding absorbs a quotient such as 124.9999, which a plain
// cast would turn into 124. A value outside the range lands on the nearest end.
int sliderPosition(const color_texts::SliderRow& row, double value) {
    const int last = color_texts::sliderPositions(row) - 1;
    return std::clamp(static_cast<int>(std::lround((value - row.minimum) / row.step)), 0, last);
}

constexpr int kRowSpacing = 8;

}  // namespace

ColorControlsPanel::ColorControlsPanel(ColorModeController& controller, ColorControls& controls, TextScaler* scaler,
                                       QWidget* parent)
    : QWidget(parent), controller_(controller), controls_(controls) {
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The log-format banner.
    banner_ = new QWidget(this);
    {
        view_style::fillBackground(banner_, style::withAlpha(style::rangeColor(), 26));
        auto* column = new QVBoxLayout(banner_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        auto* wand = new QLabel(banner_);
        wand->setPixmap(symbols::icon(QStringLiteral("wand.and.stars"), style::rangeColor()).pixmap(16, 16));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        bannerHeadline_ = label({}, scaler, 12, QFont::Medium, banner_);
        bannerHeadline_->setWordWrap(true);
        bannerDetail_ = label({}, scaler, 12, QFont::Normal, banner_, true);
        bannerDetail_->setWordWrap(true);
        texts->addWidget(bannerHeadline_);
        texts->addWidget(bannerDetail_);
        bannerApply_ = smallButton(color_texts::kApply, scaler, banner_);
        view_style::styleAccentButton(bannerApply_, true);
        auto* dismiss = smallButton(color_texts::kDismiss, scaler, banner_);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(4);
        buttons->addWidget(bannerApply_);
        buttons->addWidget(dismiss);
        row->addWidget(wand, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        row->addLayout(buttons);
        column->addLayout(row);
        auto* edge = new QWidget(banner_);
        edge->setFixedHeight(1);
        view_style::fillBackground(edge, style::withAlpha(style::rangeColor(), 102));
        column->addWidget(edge);
        // Applies the transform that refresh stored along with the banner's texts, so the click
        // acts on the suggestion the user has read, not on one worked out anew.
        connect(bannerApply_, &QPushButton::clicked, this, [this] {
            if (suggested_) controller_.applyLogSuggestion(*suggested_);
        });
        connect(dismiss, &QPushButton::clicked, this, [this] { controller_.dismissLogSuggestion(); });
    }
    outer->addWidget(banner_);

    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(14);
    outer->addWidget(body);
    outer->addStretch(1);
    auto addDivider = [&] { stack->addWidget(view_style::divider(body, 0.4)); };

    // 1. Enable and Reset.
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(kRowSpacing);
        enable_ = new QuivaneCheckbox(color_texts::kEnableToggle, scaler, body);
        if (scaler) scaler->apply(enable_, 12, QFont::Medium);
        reset_ = smallButton(color_texts::kReset, scaler, body);
        row->addWidget(enable_);
        row->addStretch(1);
        row->addWidget(reset_);
        stack->addLayout(row);
        // setChecked in refresh emits toggled as well. Without the guard, loading a draft whose
        // switch differs would call setGradeEnabled as if the user had clicked.
        connect(enable_, &QAbstractButton::toggled, this, [this](bool on) {
            if (!refreshing_) controller_.setGradeEnabled(on);
        });
        connect(reset_, &QPushButton::clicked, this, [this] { controller_.resetGrade(); });
    }
    addDivider();
    // 2. Input transform and the detected format.
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(label(color_texts::kInputTransformTitle, scaler, 12, QFont::Medium, body));
        transform_ = new MenuPicker(body);
        // As wide as the column: a long name ends in an ellipsis rather than widening the panel.
        transform_->setMinimumContentsLength(12);
        transform_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (scaler) scaler->apply(transform_, 12);
        for (ColorInputTransform t : color_texts::kTransforms)
            transform_->addItem(QString::fromStdString(color_texts::displayName(t)), int(t));
        column->addWidget(transform_);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        detected_ = label({}, scaler, 12, QFont::Normal, body, true);
        auto* redetect = new QPushButton(color_texts::kRedetect, body);
        view_style::setLook(redetect, view_style::Look::plainTextButton);
        view_style::setTextColor(redetect, style::appAccentColor());
        if (scaler) scaler->apply(redetect, 11);
        redetect->setToolTip(color_texts::kRedetectHelp);
        row->addWidget(detected_, 1);
        row->addWidget(redetect);
        column->addLayout(row);
        stack->addLayout(column);
        // activated is sent for a user's choice and not for setCurrentIndex, so the menu handlers
        // need no refreshing_ guard, unlike the sliders and checkboxes.
        connect(transform_, &QComboBox::activated, this, [this](int index) {
            controls_.chooseTransform(ColorInputTransform(transform_->itemData(index).toInt()));
        });
        connect(redetect, &QPushButton::clicked, this, [this] { controller_.redetect(); });
    }
    addDivider();
    // 3. LUT.
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(label(color_texts::kLUTTitle, scaler, 12, QFont::Medium, body));
        auto* pick = new QHBoxLayout;
        lut_ = new MenuPicker(body);
        lut_->setMinimumContentsLength(12);
        lut_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (scaler) scaler->apply(lut_, 12);
        auto* import = smallButton(color_texts::kImportLUT, scaler, body);
        pick->addWidget(lut_, 1);
        pick->addWidget(import);
        column->addLayout(pick);
        auto* strength = new QHBoxLayout;
        intensityLabel_ = label(color_texts::kIntensity, scaler, 12, QFont::Normal, body, true);
        // At least 60 wide so the sliders line up; wider where a large text needs it.
        intensityLabel_->setMinimumWidth(60);
        intensityLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        intensity_ = new QSlider(Qt::Horizontal, body);
        intensity_->setRange(0, kIntensitySteps);
        intensityText_ = label({}, scaler, 12, QFont::Normal, body, true, FontDesign::monospaced);
        // A fixed width keeps the slider beside it from changing length as the number gains or
        // loses a digit.
        intensityText_->setFixedWidth(40);
        intensityText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        strength->addWidget(intensityLabel_);
        strength->addWidget(intensity_, 1);
        strength->addWidget(intensityText_);
        column->addLayout(strength);
        QLabel* missingText = nullptr;
        missing_ = warningRow(missingText, scaler, body, true);
        missingText->setText(color_texts::kMissingLUTWarning);
        auto* clear = smallButton(color_texts::kClear, scaler, missing_);
        clear->setToolTip(color_texts::kClearHelp);
        // The cast relies on warningRow giving its row a QHBoxLayout; a different layout there
        // would break this line.
        static_cast<QHBoxLayout*>(missing_->layout())->addWidget(clear, 0, Qt::AlignTop);
        column->addWidget(missing_);
        importErrorRow_ = warningRow(importError_, scaler, body, false);
        column->addWidget(importErrorRow_);
        auto* hint = label(color_texts::kLUTHint, scaler, 12, QFont::Normal, body, true);
        hint->setWordWrap(true);
        column->addWidget(hint);
        stack->addLayout(column);
        connect(lut_, &QComboBox::activated, this, [this](int index) {
            const QVariant v = lut_->itemData(index);
            controls_.chooseLUT(v.isValid() ? std::optional(v.toString().toStdString()) : std::nullopt);
        });
        connect(import, &QPushButton::clicked, this, &ColorControlsPanel::importLUT);
        // Runs for every new value, during a drag too. The value is passed on at once, while
        // endSliderStep holds back the end of the edit until the knob is let go and sliderReleased
        // closes it.
        connect(intensity_, &QSlider::valueChanged, this, [this](int v) {
            if (refreshing_) return;
            controls_.setIntensity(double(v) / kIntensitySteps);
            endSliderStep(intensity_);
        });
        connect(intensity_, &QSlider::sliderReleased, this, [this] { controls_.endIntensityEdit(); });
        connect(clear, &QPushButton::clicked, this, [this] { controls_.clearLUT(); });
    }
    addDivider();
    // 4. Presets.
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(label(color_texts::kPresetsTitle, scaler, 12, QFont::Medium, body));
        auto* row = new QHBoxLayout;
        preset_ = new MenuPicker(body);
        preset_->setMinimumContentsLength(12);
        preset_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (scaler) scaler->apply(preset_, 12);
        auto* save = smallButton(color_texts::kSaveCurrent, scaler, body);
        row->addWidget(preset_, 1);
        row->addWidget(save);
        column->addLayout(row);
        presetErrorRow_ = warningRow(presetError_, scaler, body, false);
        column->addWidget(presetErrorRow_);
        presetNoticeRow_ = warningRow(presetNotice_, scaler, body, false);
        presetNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the kept file's path, to copy
        column->addWidget(presetNoticeRow_);
        stack->addLayout(column);
        connect(preset_, &QComboBox::activated, this, [this](int index) {
            const QVariant v = preset_->itemData(index);
            if (v.isValid()) controls_.choosePreset(v.toString().toStdString());
        });
        connect(save, &QPushButton::clicked, this, &ColorControlsPanel::savePreset);
    }
    addDivider();
    // 5. Sliders.
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(12);
        int n = 0;
        for (const auto& row : color_texts::kSliders) {
            // n is compared before it is raised, so the divider goes in front of the row with that
            // index: a constant of 3 leaves rows 0, 1 and 2 above it.
            if (n++ == color_texts::kSlidersBeforeDivider) column->addWidget(view_style::divider(body, 0.3));
            column->addWidget(sliderRow(row.field, scaler));
        }
        stack->addLayout(column);
    }
    addDivider();
    // 6. The preview switch.
    preview_ = new QuivaneCheckbox(color_texts::kPreviewToggle, scaler, body);
    if (scaler) scaler->apply(preview_, 12);
    stack->addWidget(preview_);
    connect(preview_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!refreshing_) controller_.setColorPreviewEnabled(on);
    });

    // The wheel turned over a menu, or over a slider the user has not picked, scrolls the panel: it never changes the
    // grade in passing.
    for (QWidget* control : std::initializer_list<QWidget*>{transform_, lut_, preset_, intensity_}) guardWheel(control);
    // sliderRow fills sliders_, so this loop has to come after the slider section; earlier, the
    // pointers would not be set yet.
    for (const SliderParts& parts : sliders_) guardWheel(parts.slider);

    // refresh writes to widgets of every section, so it waits until all of them exist. fitWidth
    // measures the checkboxes and the Reset button, whose fonts have been set by now.
    refresh();
    fitWidth();
}

void ColorControlsPanel::guardWheel(QWidget* control) {
    // StrongFocus takes the focus by click or Tab but not by the wheel. A combo box would
    // otherwise gain it from a wheel turn, and eventFilter reads a focused slider as one the user
    // has picked.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

// A keyboard step or a mouse wheel notch is a whole interaction; a drag ends when the knob is released, a touchpad
// swipe when the fingers lift.
void ColorControlsPanel::endSliderStep(QSlider* slider) {
    // True while eventFilter hands the slider a touchpad turn. The move is just noted, and
    // endSwipe closes the edit once: ten turns in one swipe end as one edit, not ten.
    if (swiping_) {
        swipeMoved_ = true;
        return;
    }
    // During a drag the knob is down and each move comes through here; sliderReleased ends that
    // edit instead.
    if (slider->isSliderDown()) return;
    swipeMoved_ = false;  // the draft is stored whole, with any swipe's turns in it
    if (slider == intensity_)
        controls_.endIntensityEdit();
    else
        controls_.endSliderEdit();
}

// Ends the open swipe, if there is one; calling it with none open does nothing, and a swipe that
// moved no value ends no edit. swiped_ and swipeMoved_ are cleared before endSliderStep runs, so a
// focus or hide event raised by the edit itself finds no swipe left to end a second time. swiping_
// must be false by then, or endSliderStep would merely note the move again.
void ColorControlsPanel::endSwipe() {
    QSlider* slider = std::exchange(swiped_, nullptr);
    if (slider && std::exchange(swipeMoved_, false)) endSliderStep(slider);
}

// Sees the events of the guarded menus and sliders before they do. Wheel turns are split three
// ways: a focused slider gets a mouse notch in the ordinary way, a touchpad turn is fed to it here
// as part of a swipe, and the rest goes to the surrounding scroll area. Events other than the
// wheel pass through.
bool ColorControlsPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* control = static_cast<QWidget*>(watched);
    // A swipe whose end never reaches the slider (it lost focus or was hidden mid-swipe) is stored all the same.
    if (swiped_ == watched && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) endSwipe();
    if (event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    // A menu never takes the wheel, picked or not: after a choice it keeps the focus, and the next turn meant for
    // the panel would choose again.
    if (control->hasFocus() && !qobject_cast<QComboBox*>(control)) {
        auto* slider = qobject_cast<QSlider*>(control);
        const Qt::ScrollPhase phase = static_cast<QWheelEvent*>(event)->phase();
        // A turn on another slider, or a mouse notch, which has no phase, means the open swipe is
        // over. It is closed first, so that its edit is not mixed with the new one.
        if (swiped_ && (swiped_ != slider || phase == Qt::NoScrollPhase)) endSwipe();
        // Left to the slider, a mouse notch changes the value with swiping_ false, so
        // endSliderStep ends the edit straight away.
        if (!slider || phase == Qt::NoScrollPhase) return QWidget::eventFilter(watched, event);
        swiped_ = slider;
        swiping_ = true;
        // Calling event directly goes around the event filters; sending the event through the
        // application would land in this filter again. valueChanged fires inside the call, which
        // is why swiping_ is set just around it.
        slider->event(event);
        swiping_ = false;
        // swiping_ is already false here, so endSwipe can end the edit. Returning true afterwards
        // keeps Qt from delivering the same turn to the slider a second time.
        if (phase == Qt::ScrollEnd) endSwipe();
        return true;
    }
    // The scroll area around the panel takes the turn, as if the control were not under the pointer.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // The search begins at the panel's parent and stops at the first scroll area, so in nested
    // areas the innermost one scrolls.
    for (QWidget* around = parentWidget(); around; around = around->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(around);
        if (!area) continue;
        // A new event is needed because the position in the old one is relative to the control;
        // the viewport expects its own coordinates. Deltas, keys and phase are carried over, so
        // scrolling feels the same as beside the control.
        QWheelEvent passed(area->viewport()->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(area->viewport(), &passed);
        break;
    }
    // The turn is used up even when no scroll area was found, so it cannot fall back to the
    // control and change its value.
    event->accept();
    return true;
}

// Widens the panel when scaled or long texts need more than kWidth. With an enable box 150 wide
// and a Reset button 70 wide, the row needs 24 + 150 + 8 + 70 = 252. The row spacing is the
// constant the layout uses, so the sum and the layout change together.
void ColorControlsPanel::fitWidth() {
    constexpr int kSides = 2 * 12;  // the body's margins
    const int enableRow = enable_->sizeHint().width() + kRowSpacing + reset_->sizeHint().width();
    setFixedWidth(std::max({kWidth, kSides + enableRow, kSides + preview_->sizeHint().width()}));
}

QWidget* ColorControlsPanel::sliderRow(SliderField field, TextScaler* scaler) {
    const color_texts::SliderRow& row = color_texts::sliderRow(field);
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    // The enum value is the index into sliders_, both here and in refresh, so each field needs a
    // slot of its own.
    SliderParts& parts = sliders_[std::size_t(field)];
    header->addWidget(label(row.label, scaler, 12, QFont::Medium, box));
    header->addStretch(1);
    parts.value = label({}, scaler, 12, QFont::Normal, box, true, FontDesign::monospaced);
    header->addWidget(parts.value);
    parts.reset = view_style::symbolButton(QStringLiteral("arrow.counterclockwise"), 9,
                                           QString::fromStdString(color_texts::resetHelp(row)), box);
    header->addWidget(parts.reset);
    column->addLayout(header);
    parts.slider = new QSlider(Qt::Horizontal, box);
    parts.slider->setRange(0, color_texts::sliderPositions(row) - 1);
    column->addWidget(parts.slider);
    // The row is captured by reference and read on each move, so it has to live as long as the
    // slider does.
    connect(parts.slider, &QSlider::valueChanged, this, [this, field, &row](int position) {
        if (refreshing_) return;
        // Turns a position back into a value: with a minimum of -1 and a step of 0.01, position
        // 125 gives 0.25.
        controls_.setSliderValue(field, row.minimum + position * row.step);
        endSliderStep(sliders_[std::size_t(field)].slider);
    });
    connect(parts.slider, &QSlider::sliderReleased, this, [this] { controls_.endSliderEdit(); });
    connect(parts.reset, &QToolButton::clicked, this, [this, field] { controls_.resetSlider(field); });
    return box;
}

void ColorControlsPanel::refresh() {
    // Held until the last widget is set. setValue and setChecked signal at once, and an unguarded
    // handler would send the half-copied state back as an edit.
    refreshing_ = true;
    const ColorAdjustment& draft = controller_.viewModel().draftAdjustment();

    const auto suggestion = controller_.logSuggestion();
    banner_->setVisible(suggestion.has_value());
    // Cleared first, so that when the suggestion goes away the Apply handler is not left with the
    // transform of an earlier one.
    suggested_.reset();
    if (suggestion) {
        bannerHeadline_->setText(QString::fromStdString(suggestion->headline));
        bannerDetail_->setText(QString::fromStdString(suggestion->detail));
        suggested_ = suggestion->transform;
    }
    enable_->setChecked(draft.enabled);
    reset_->setEnabled(controller_.resetEnabled());
    transform_->setCurrentIndex(transform_->findData(int(draft.inputTransform)));
    detected_->setText(QString::fromStdString(controller_.detectedFormatText()));

    fillMenu(lut_, controls_.lutMenu());
    // Clamped before scaling, so a stored 1.3 shows as a full slider at 1000; the draft itself is
    // not altered.
    intensity_->setValue(static_cast<int>(std::lround(std::clamp(draft.lutIntensity, 0.0, 1.0) * kIntensitySteps)));
    intensity_->setEnabled(controls_.intensityEnabled());
    intensityText_->setText(QString::fromStdString(controls_.intensityText()));
    missing_->setVisible(controls_.isLUTMissing());
    const auto& importError = controller_.viewModel().lastImportError();
    importErrorRow_->setVisible(importError.has_value());
    importError_->setText(QString::fromStdString(importError.value_or("")));

    fillMenu(preset_, controls_.presetMenu());
    presetErrorRow_->setVisible(controls_.presetError().has_value());
    presetError_->setText(QString::fromStdString(controls_.presetError().value_or("")));
    presetNoticeRow_->setVisible(controls_.presetNotice().has_value());
    presetNotice_->setText(QString::fromStdString(controls_.presetNotice().value_or("")));

    for (const auto& row : color_texts::kSliders) {
        const SliderParts& parts = sliders_[std::size_t(row.field)];
        const double value = color_texts::sliderValue(draft, row.field);
        // A held knob stays under the pointer instead of being pulled to the draft's rounded
        // position. The number beside it still follows the draft.
        if (!parts.slider->isSliderDown()) parts.slider->setValue(sliderPosition(row, value));
        parts.value->setText(QString::fromStdString(color_texts::sliderValueText(row, value)));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(parts.reset->graphicsEffect());
        // The effect is made on the first refresh and reused later. Fading the button instead of
        // hiding it keeps its place in the header, so the value text does not jump sideways.
        if (!fade) {
            fade = new QGraphicsOpacityEffect(parts.reset);
            parts.reset->setGraphicsEffect(fade);
        }
        fade->setOpacity(color_texts::resetOpacity(value));
    }
    preview_->setChecked(controller_.colorPreviewEnabled());
    refreshing_ = false;
}

void ColorControlsPanel::importLUT() {
    const QString file = QFileDialog::getOpenFileName(this, QString::fromUtf8(color_texts::kImportLUTMessage), QString(),
                                                      QStringLiteral("LUT (*.cube)"));
    // A cancelled dialog returns an empty name, and nothing is imported.
    if (file.isEmpty()) return;
    // The import is detached, so this method does not wait for its outcome. Its error row is
    // filled by refresh from the view model's lastImportError.
    background::detach(controls_.importLUT(file.toStdString()), "ColorControlsPanel");
}

void ColorControlsPanel::savePreset() {
    QInputDialog dialog(this);
    dialog.setWindowTitle(color_texts::kSavePresetTitle);
    dialog.setLabelText(color_texts::kSavePresetMessage);
    dialog.setTextValue(color_texts::kDefaultPresetName);
    dialog.setOkButtonText(color_texts::kSave);
    dialog.setCancelButtonText(color_texts::kCancel);
    // exec blocks here until the dialog closes; cancelling or closing it saves nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    // The name is passed on as typed. The rows under the preset menu show whatever presetError and
    // presetNotice hold at the next refresh.
    controls_.saveCurrent(dialog.textValue().toStdString());
}

}  // namespace dorvik
