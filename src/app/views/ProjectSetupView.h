#pragma once
// The New Project form: name, optional details, the folder option and a preview of the files that
// will exist. Creating is reported to the window, which runs the creation routine on `form()`.
#include "app/NewProjectForm.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QDateEdit;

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
};

}  // namespace dorvik
