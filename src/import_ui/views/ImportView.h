#pragma once
// The import sheet: it keeps the sheet's model for as long as it is shown and shows the one view of the
// model's stage. It draws the scanning stage itself; the sources and results stages come from the
// factories it is given, the importing and done stages are ImportingStageView and DoneStageView.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace dorvik {

class ImportViewModel;
class TextScaler;

class ImportView : public QWidget {
    Q_OBJECT
public:
    // Builds the body of a stage drawn elsewhere; it may call back into the sheet (dismiss, backToSources).
    using StageFactory = std::function<QWidget*(ImportView& sheet)>;

    ImportView(std::shared_ptr<ImportViewModel> vm, TextScaler* scaler, QWidget* parent = nullptr);
    ~ImportView() override;

    ImportViewModel& model() const { return *vm_; }
    // The bodies of the sources and results stages; without one the stage shows an empty placeholder.
    void setSourcesStageFactory(StageFactory factory);
    void setResultsStageFactory(StageFactory factory);
    // The project crumb of the headers this sheet draws.
    void setProjectName(const std::optional<QString>& name);
    QWidget* currentStageView() const { return current_; }

    // The results stage's way back: only the stage changes, sources, scan and rows stay.
    void backToSources();
    // Closes the sheet; nothing running is cancelled here.
    void dismiss();
    // Closes the sheet onto the Review workspace, whichever workspace it was opened from.
    void dismissToReview();

signals:
    // Comes before dismissRequested when the sheet closes onto the Review workspace.
    void reviewRequested();
    void dismissRequested();
    // The header's application crumb: after dismissRequested the project is to be closed.
    void closeProjectRequested();

private:
    void showStage();
    QWidget* makeStage();
    QWidget* makeScanning();
    QWidget* fromFactory(const StageFactory& factory, const char* placeholderName);
    template <class Frame>
    void followHeader(Frame* frame);

    std::shared_ptr<ImportViewModel> vm_;
    TextScaler* scaler_;
    StageFactory sources_;
    StageFactory results_;
    std::optional<QString> projectName_;
    QWidget* current_ = nullptr;
};

}  // namespace dorvik
