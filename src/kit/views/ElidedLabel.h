#pragma once
// A label that fills at most `maxLines` lines with its text, breaking after spaces and path separators
// (text_fit::lines), and shortens what does not fit with an ellipsis: in the middle (the start and the
// end stay readable, as for file names and paths) or at the end. A shortened text shows whole in the
// tool tip. When the text is shown broken or shortened, Copy copies the whole text, not the drawn one.
#include "app/TextFit.h"

#include <QLabel>

namespace dorvik {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(int maxLines, Qt::TextElideMode mode, QWidget* parent = nullptr);

    const QString& fullText() const { return full_; }
    void setFullText(const QString& text);
    // The width the whole text takes on one line, in the label's font.
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    text_fit::Measure measure() const;
    QStringList lines(int width) const;
    void relayout();
    int maxLines_;
    Qt::TextElideMode mode_;
    QString full_;
};

}  // namespace dorvik
