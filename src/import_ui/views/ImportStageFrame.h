#pragma once
// The frame the import sheet draws its own stages in, on black: the wizard header, the mode bar between
// two dividers, the stage body, and (when the stage has one) a divider and the footer row.
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;

namespace dorvik {

class TextScaler;
class WizardHeaderBar;

class ImportStageFrame : public QWidget {
    Q_OBJECT
public:
    ImportStageFrame(const QString& pageTitle, TextScaler* scaler, QWidget* parent = nullptr);

    // Qt has no circular activity indicator; a busy bar of `width` stands in for it.
    static QProgressBar* activityIndicator(const QString& name, int width, QWidget* parent);

    WizardHeaderBar* header() const { return header_; }
    // Fills the remaining space with `body`.
    void setBody(QWidget* body);
    // The footer row (24 points left and right, 14 above and below), made on first use.
    QHBoxLayout* footer();

private:
    QVBoxLayout* column_;
    WizardHeaderBar* header_;
    QHBoxLayout* footer_ = nullptr;
};

}  // namespace dorvik
