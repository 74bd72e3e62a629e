#pragma once
// The menu-command notifications: the menu bar posts a name, the screens that own the matching
// sheet or panel react to it. A notification carries nothing but its name.
#include <QObject>
#include <QString>

#include <array>

namespace dorvik {

namespace command {
inline const QString kNewProject = QStringLiteral("Quivane.NewProjectRequested");
inline const QString kOpenProject = QStringLiteral("Quivane.OpenProjectRequested");
inline const QString kImportSelloSelects = QStringLiteral("Quivane.ImportSelloSelectsRequested");
inline const QString kImport = QStringLiteral("Quivane.ImportRequested");
inline const QString kExport = QStringLiteral("Quivane.ExportRequested");
inline const QString kSelectsHandoff = QStringLiteral("Quivane.SelectsHandoffRequested");
inline const QString kShowWelcomeTour = QStringLiteral("Quivane.ShowWelcomeTourRequested");
inline const QString kResetTips = QStringLiteral("Quivane.ResetTipsRequested");

// All eight names, in menu order.
const std::array<QString, 8>& allNames();
}  // namespace command

class CommandBus : public QObject {
    Q_OBJECT
public:
    explicit CommandBus(QObject* parent = nullptr);

    // Emits the signal of `name` synchronously, so that every observer has run when this returns.
    // Returns false for a name that is none of the eight.
    bool post(const QString& name);

signals:
    void newProjectRequested();
    void openProjectRequested();
    void importSelloSelectsRequested();
    void importRequested();
    void exportRequested();
    void selectsHandoffRequested();
    void showWelcomeTourRequested();
    void resetTipsRequested();
    // Every posting, by name, after its own signal.
    void posted(const QString& name);
};

}  // namespace dorvik
