#pragma once
// The start screen: the ways into a project and the recent projects, newest first. It owns no data;
// every action is reported to the window.
#include "app/ShellStore.h"

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;
class QPushButton;

namespace dorvik {

class TextScaler;

class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(TextScaler* scaler, const std::optional<QString>& version, QWidget* parent = nullptr);

    void setRecentProjects(const std::vector<RecentProjectRow>& rows);
    void setShowSampleButton(bool show);

signals:
    void newProjectRequested();
    void openProjectRequested();
    void importSelloRequested();
    void openSampleRequested();
    void tourRequested();
    void openRecentRequested(const QString& filePath);
    void removeRecentRequested(const QString& filePath);

private:
    TextScaler* scaler_;
    QPushButton* sampleButton_;
    QStackedLayout* content_;
    QWidget* listHolder_;
    QVBoxLayout* listLayout_;
};

}  // namespace dorvik
