#pragma once
// The New Project form: name, optional details, the folder option and a preview of the files that
// will exist. Creating is reported to the window, which runs the creation routine on `form()`.
#include "app/NewProjectForm.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QDateEdit;
class QShortcut;

namespace dorvik {

class QuivaneCheckbox;
class TextScaler;

class ProjectSetupView : public QWidget {
    Q_OBJECT
public:
    explicit ProjectSetupView(TextScaler* scaler, QWidget* parent = nullptr);

    NewProjectForm& form() { return form_; }
    void setCreating(bool creating);

signals:
    void dismissRequested();
    void createRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    NewProjectForm form_;
    QLineEdit* name_;
    QuivaneCheckbox* includeDate_;
    QDateEdit* date_;
    QuivaneCheckbox* folder_;
    QLabel* preview_;
    QPushButton* create_;
    QProgressBar* progress_;
    std::vector<QShortcut*> formKeys_;  // Esc and Enter of the whole form
};

}  // namespace dorvik
