#pragma once
// The configure stage both output sheets share: the configure page (header, output-mode toggle, scrolling
// sections, Cancel and the primary action), the keys (Escape cancels, Return starts while the primary action
// is enabled, wherever the focus is) and the sections both sheets show alike (mode and output pickers with
// their captions, subclip handles, naming, a preview list). Each sheet adds its own sections, says how it
// starts, and redraws everything from its view model in `refresh`. Changes that come while the stage is
// hidden (behind a run, or before the sheet shows) only mark it stale: it redraws once, when it shows.
#include "model/OutputSubMode.h"
#include "output_ui/OutputPreviewModel.h"
#include "output_ui/views/OutputPreviewDelegate.h"
#include "output_ui/views/OutputSheetParts.h"

#include <QWidget>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorvik {

class ElidedLabel;
class InlineListView;
class NamingOptionsSection;
class OutputModeToggle;
class OutputSheetModel;
class ProjectStore;
struct Project;
class TextScaler;

class ConfigureStagePanel : public QWidget {
    Q_OBJECT
public:
    // Opens the folder chooser, starting in the given folder; none when the user cancels.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(const std::optional<std::filesystem::path>&)>;

    virtual void refresh() = 0;
    // Redraws now when the stage is shown, else when it next shows.
    void refreshIfShown();

    OutputModeToggle* toggle() const { return toggle_; }
    QPushButton* chooseButton() const { return choose_; }
    SegmentedPicker* modePicker() const { return mode_; }
    QLabel* modeCaption() const { return modeCaption_; }
    SegmentedPicker* outputPicker() const { return output_; }
    SegmentedPicker* handlesPicker() const { return handles_; }
    NamingOptionsSection* naming() const { return naming_; }
    QLabel* summaryLabel() const { return summary_; }

signals:
    void outputModeAssigned(OutputSubMode mode);
    void cancelRequested();

protected:
    ConfigureStagePanel(ProjectStore& store, FolderChooser chooseFolder, const QString& title, OutputSubMode outputMode,
                        const QString& primaryText, TextScaler* scaler, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The primary action: starts the run for `project`, the open one.
    virtual void startRun(const Project& project) = 0;
    // Redraws now and whenever the open project changes; the sheet's last step.
    void followStore();

    // A folder section: the folder on one line, elided in the middle, `extra` (if any) and Choose…, which
    // offers `current` to the chooser and hands a chosen folder to `chosen`; its items `spacing` apart (-1:
    // the style's).
    QVBoxLayout* addFolderSection(const QString& title, ElidedLabel** chip, QWidget* extra, int spacing,
                                  std::function<std::optional<std::filesystem::path>()> current,
                                  std::function<void(std::filesystem::path)> chosen);
    // A section of a segmented picker over `choices` and its caption; a press hands the choice to `picked`.
    template <class T>
    QVBoxLayout* addPickerSection(const QString& title, const std::vector<std::pair<T, QString>>& choices,
                                  SegmentedPicker** picker, QLabel** caption, std::function<void(T)> picked) {
        *picker = new SegmentedPicker(output_sheet::segmentsOf(choices), scaler_, 13, body_);
        *caption = output_sheet::caption(scaler_, body_);
        QVBoxLayout* section = output_sheet::addSection(title, scaler_, body_, sections_);
        addPicker(section, *picker, *caption);
        connect(*picker, &SegmentedPicker::pressed, this,
                [choices, picked](int i) { picked(choices.at(static_cast<std::size_t>(i)).first); });
        return section;
    }
    // The "Subclip handles" section: the export sheet's lengths under the sheet's own caption.
    void addHandlesSection(OutputSheetModel* model, const QString& captionText);
    void addNamingSection(OutputSheetModel* model);
    // A preview list in `column`: the caption `emptyText` while it has no rows, else the rows, painted by an
    // OutputPreviewDelegate laying out their detail as `detail` says.
    struct PreviewList {
        QLabel* nothing;
        InlineListView* list;
        OutputPreviewModel* rows;
    };
    PreviewList addPreviewList(QVBoxLayout* column, QWidget* parent, OutputPreviewDelegate::Detail detail,
                               const QString& emptyText, const QString& name);
    static void showPreview(const PreviewList& preview, std::vector<OutputPreviewRow> rows);

    ProjectStore& store_;
    FolderChooser chooseFolder_;
    TextScaler* scaler_;
    OutputModeToggle* toggle_;
    QWidget* body_;
    QVBoxLayout* sections_;
    QPushButton* primary_;
    QPushButton* choose_ = nullptr;
    SegmentedPicker* mode_ = nullptr;
    QLabel* modeCaption_ = nullptr;
    SegmentedPicker* output_ = nullptr;
    QLabel* outputCaption_ = nullptr;
    SegmentedPicker* handles_ = nullptr;
    NamingOptionsSection* naming_ = nullptr;
    QLabel* summary_ = nullptr;
    bool refreshing_ = false;
    bool stale_ = false;

private:
    void start();
    static void addPicker(QVBoxLayout* section, SegmentedPicker* picker, QLabel* caption);
    QPushButton* cancel_;
};

}  // namespace dorvik
