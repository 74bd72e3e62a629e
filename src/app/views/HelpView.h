#pragma once
// The user-guide viewer: the guide's blocks in a centred column under a toolbar with search and the
// "Download" menu (PDF or Markdown).
#include "app/GuideChunk.h"
#include "app/GuideSearch.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QTextBrowser;
class QToolButton;

namespace dorvik {

class FilePanels;
class TextScaler;

class HelpView : public QWidget {
    Q_OBJECT
public:
    // Loads the guide from `resourcePath` at once.
    HelpView(FilePanels& panels, QWidget* parent = nullptr, const QString& resourcePath = QStringLiteral(":/UserGuide.md"));

    const std::vector<GuideChunk>& chunks() const { return chunks_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const GuideSearch& search() const { return search_; }

    // The search field's text, as typed.
    void setSearchQuery(const QString& query);
    void stepMatch(int delta);
    void clearSearch();

    void saveAsPdf();
    void saveAsMarkdown();

    // Shows why a save failed; a warning box by default.
    std::function<void(const QString& message)> showSaveError;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void updateSearchControls();
    void scrollToActiveMatch();
    void centreColumn();
    void runSave(const std::function<void()>& save);

    FilePanels& panels_;
    QString resourcePath_;
    TextScaler* scaler_;
    std::vector<GuideChunk> chunks_;
    std::optional<QString> loadError_;
    GuideSearch search_;
    std::vector<int> blockPositions_;
    std::optional<GuideMatch> lastFirstMatch_;
    int lastActive_ = -1;

    QWidget* toolbar_;
    QLineEdit* field_;
    QLabel* counter_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* clear_;
    QTextBrowser* browser_;
    QProgressBar* loading_;
    QLabel* errorLabel_;
};

}  // namespace dorvik
