#pragma once
// The import sheet after the run: the counts, the failures on request, the files that could not be read,
// "Import more footage" and "Done — Review" (Enter). The failures start folded every time the stage is shown.
#include "import_ui/views/ImportStageFrame.h"

class QToolButton;

namespace dorvik {

class ImportViewModel;

class DoneStageView : public ImportStageFrame {
    Q_OBJECT
public:
    DoneStageView(const ImportViewModel& vm, TextScaler* scaler, QWidget* parent = nullptr);

signals:
    // The header's way back.
    void dismissRequested();
    // "Done — Review": the sheet closes onto the Review workspace.
    void reviewRequested();
    void importMoreRequested();
};

}  // namespace dorvik
