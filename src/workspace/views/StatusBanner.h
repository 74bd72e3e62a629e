#pragma once
// The banner that shows the store's status message, with a close button. The window lays it over the header
// bar's free ground while there is a message and clears the message after a while (WorkspaceScreens); a message
// longer than that ground wraps onto more lines.
#include <QWidget>

class QLabel;
class QToolButton;

namespace dorvik {

class TextScaler;

class StatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit StatusBanner(TextScaler* scaler, QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;
    // The width the message takes on one line, with the symbol, the margins and the close button.
    int oneLineWidth() const;
    QToolButton* closeButton() const { return close_; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* info_;
    QLabel* text_;
    QToolButton* close_;
};

}  // namespace dorvik
