#pragma once
// Opens the import sheet for the open project: a fresh ImportViewModel over the project's store, the sheet
// with its sources and results stages, and the project crumb. The sheet takes the place of the project
// window's whole content until it is dismissed; a running scan or import keeps its model alive after that.
// The window that shows the open project calls present() when the user asks to import footage.
#include "import_ui/ImportViewModel.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QStackedWidget;

namespace dorvik {

class FilePanels;
class ImportView;
class ProjectStore;
class TextScaler;
class TranscriptionQueue;

class ImportSheetPresenter : public QObject {
    Q_OBJECT
public:
    ImportSheetPresenter(ProjectStore& store, FilePanels& panels, ImportViewModel::Services services,
                         std::weak_ptr<TranscriptionQueue> transcription, QObject* parent = nullptr);
    ~ImportSheetPresenter() override;

    // Shows the sheet over `host`'s current page and makes it current. Nothing happens without an open
    // project, or while the sheet is shown already (that sheet is returned).
    ImportView* present(QStackedWidget& host, TextScaler* scaler);
    // Removes the sheet and shows the page it covered; nothing running is cancelled.
    void dismiss();
    ImportView* sheet() const;

signals:
    // The header's application crumb: the sheet is gone, the project is to be closed.
    void closeProjectRequested();

private:
    void followProject();

    ProjectStore& store_;
    FilePanels& panels_;
    ImportViewModel::Services services_;
    std::weak_ptr<TranscriptionQueue> transcription_;
    QPointer<ImportView> sheet_;
    QPointer<QStackedWidget> host_;
    QPointer<QWidget> covered_;
    std::string projectFile_;  // the project the sheet was opened for
};

}  // namespace dorvik
