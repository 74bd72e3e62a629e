#pragma once
// The building blocks the export and hand-off sheets share, so that both look alike: configure sections
// with their titles and captions, segmented pickers over a table of choices, and the done screens' badges,
// warnings and path rows.
#include "app/Styling.h"
#include "kit/views/Style.h"
#include "model/OutputSubMode.h"
#include "output_ui/ExportDoneTexts.h"
#include "output_ui/views/SegmentedPicker.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace dorvik {

class ElidedLabel;
class OutputModeToggle;
class ProjectStore;
class WizardHeaderBar;

namespace output_sheet {

inline const QColor kGreen = style::successColor();
inline const QColor kRed = style::errorColor();
inline const QColor kYellow = style::cautionColor();

// A configure screen on black: the "Output" header, a divider, the output-mode toggle, a divider and the
// scrolling sections (20 points apart, at most 720 points wide, inset 32 by 20 points), then a divider and
// the footer of Cancel and the primary action. The screen fills `sections`.
struct ConfigurePage {
    WizardHeaderBar* header;
    OutputModeToggle* toggle;
    QWidget* body;  // the sections' parent
    QVBoxLayout* sections;
    QPushButton* cancel;
    QPushButton* primary;
};
ConfigurePage buildConfigurePage(QWidget* owner, const QString& title, OutputSubMode mode, const QString& primaryText,
                                 TextScaler* scaler);

// Names the open project in every header of `sheet` (a done screen builds a new one per result, so call
// again after it does) and lets each header's application crumb close the project after leaving the sheet.
void followProjectCrumbs(QWidget* sheet, ProjectStore& store);

// An explanation under a control: 13 points, secondary colour, wrapping.
QLabel* caption(TextScaler* scaler, QWidget* parent);
// A configure section in `column`: its title, then its controls 6 points apart (the returned layout).
QVBoxLayout* addSection(const QString& title, TextScaler* scaler, QWidget* parent, QVBoxLayout* column);

template <class T>
std::vector<SegmentedPicker::Segment> segmentsOf(const std::vector<std::pair<T, QString>>& choices) {
    std::vector<SegmentedPicker::Segment> segments;
    for (const auto& choice : choices) segments.push_back({choice.second, {}});
    return segments;
}

template <class T>
void showCurrent(SegmentedPicker* picker, const std::vector<std::pair<T, QString>>& choices, const T& value) {
    int current = -1;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].first == value) current = static_cast<int>(i);
    picker->setCurrentIndex(current);
}

QLabel* icon(const QString& symbol, const QColor& tint, QWidget* parent);
QLabel* text(const QString& content, TextScaler* scaler, QWidget* parent, FontDesign design = FontDesign::default_);
// A path or file name on one line, truncated in the middle, monospaced.
ElidedLabel* pathText(const QString& content, TextScaler* scaler, QWidget* parent);
// A row on a rounded fill (rows: faint white; warnings: a yellow tint), inset 10 points and `vertical` points.
QWidget* rowBox(QWidget* parent, const QColor& background, int vertical, QHBoxLayout** layout);
// The yellow warning banner with its triangle.
QWidget* warningRow(const QString& message, TextScaler* scaler, QWidget* parent);
// A count badge: a dot in `color` and "Label: n".
QWidget* chip(const QString& label, int64_t count, const QColor& color, TextScaler* scaler, QWidget* parent);
// The done screens' badges: Succeeded always, Failed and Cancelled when there are any.
QWidget* countsRow(const export_done::SummaryCounts& counts, TextScaler* scaler, QWidget* parent);

}  // namespace output_sheet
}  // namespace dorvik
