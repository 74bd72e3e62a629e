#pragma once
// The widgets' side of the shared styling: scaled fonts that follow the user's text size, quiet
// text colours, control borders, accent buttons and the checkbox style.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <vector>

class QApplication;
class QLabel;
class QPalette;
class QPainter;
class QPushButton;
class QToolButton;

namespace dorvik {

enum class FontDesign { default_, monospaced, rounded };

namespace view_style {

QFont scaledFont(double size, QFont::Weight weight, FontDesign design, double scale);

QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
// Under the system's increased-contrast setting quiet text and borders grow stronger.
bool increasedContrast();

// A 1-point white rounded-rectangle stroke centred on `rect`'s edge at the contrast-aware opacity.
void paintControlBorder(QPainter& painter, const QRectF& rect, double cornerRadius, double base);

// Bordered buttons tinted with the accent colour; `prominent` fills them.
void styleAccentButton(QPushButton* button, bool prominent);
void styleBorderedButton(QPushButton* button);
// A borderless button showing only a symbol.
QToolButton* symbolButton(const QString& symbol, double size, const QString& toolTip, QWidget* parent);

// Sets the colour a label or other widget draws its text in.
void setTextColor(QWidget* widget, const QColor& color);

// Paints the widget's whole background in one colour.
void fillBackground(QWidget* widget, const QColor& color);
// A full-width hairline between parts of a screen.
QWidget* divider(QWidget* parent, double opacity = 1.0);
// A borderless text button in the secondary colour ("Skip", "Take a tour").
QPushButton* quietTextButton(const QString& text, QWidget* parent);
// The dark palette of the whole application, with dimmed text in disabled controls.
QPalette darkPalette();
// The application's one look, set once on the application object so that every window, menu, dialog,
// message box, popup, calendar, scrollbar and tooltip follows it: the style, the dark palette, the
// style sheet for what the palette does not reach, and the window icon.
void applyApplicationStyle(QApplication& app);
// Puts the dark palette on one widget drawn outside the application's own look (tests and tools).
void applyDarkPalette(QWidget* window);

}  // namespace view_style

// Keeps track of the scaled fonts of one screen and re-applies them when the text scale changes.
class TextScaler : public QObject {
    Q_OBJECT
public:
    explicit TextScaler(double scale = 1.0, QObject* parent = nullptr);
    double scale() const { return scale_; }
    void setScale(double scale);
    void apply(QWidget* widget, double size, QFont::Weight weight = QFont::Normal,
               FontDesign design = FontDesign::default_);
    QFont font(double size, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::default_) const;
    // How many widgets it keeps track of, gone ones not yet dropped included.
    std::size_t trackedCount() const { return entries_.size(); }

signals:
    void scaleChanged(double scale);

private:
    struct Entry {
        QPointer<QWidget> widget;
        double size;
        QFont::Weight weight;
        FontDesign design;
    };
    double scale_;
    std::vector<Entry> entries_;
};

// A checkbox drawn as an accent-coloured rounded box with a check mark; a click on the box, the gap
// or the label toggles it.
class QuivaneCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    QuivaneCheckbox(const QString& text, TextScaler* scaler, QWidget* parent = nullptr, double boxSize = 14,
                    double cornerRadius = 3, double spacing = 8);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextScaler* scaler_;
    double boxSize_, cornerRadius_, spacing_;
};

}  // namespace dorvik
