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
// The looks of single controls, by role: a widget names its look here instead of carrying a style sheet
// of its own, so that every colour, border and padding of a control comes from this one module.
enum class Look {
    plainSymbolButton,  // a tool button showing only its symbol: no border, ground or padding
    plainTextButton,    // a push button reading as text: no border, ground or padding
    crumbButton,        // a plain text button whose text starts at its left edge (breadcrumbs)
    backButton,         // a borderless text button in the primary ink ("Back")
    plainField,         // a line edit drawn into its row: no border, ground or padding
    searchField,        // a line edit on a search bar's ground, in the primary ink
    textField,          // a bordered line edit on the field ground
    notesField,         // a plain text edit on the field ground
    panelNotesField,    // a plain text edit on a faint rounded veil, in the primary ink
    roundSymbolButton,  // a round 22-point tool button on a faint veil (remove, dismiss)
    roundToggleButton,  // the same, on a stronger veil (the drawer's toggle)
    keyCap,             // a key of the shortcuts overlay
    verticalRule,       // a 1-point rule between toolbar groups
    toolbarRule,        // a hairline under a toolbar
    helpPage,           // the help window's page
    errorText,          // a label in the error colour
    pathChip,           // a chosen folder shown on a faint rounded veil
    compactMenu,        // a popup menu with tight item padding
    searchBox,          // the rounded ground of the filter bar's search
    countBadge,         // a small rounded count beside a title
    sourceBadge,        // a rounded badge in the primary ink (the clip's source)
    transparentLabel,   // a label over a button, in the primary ink, with no ground of its own
    slimScrollList,     // a list on its parent's ground with a slim scroll bar
    progressBar,        // a thin accent progress bar on a faint track
    infoButton,         // the player's info button, enabled
    infoButtonOff,      // the player's info button, disabled
};
void setLook(QWidget* widget, Look look);
// Tighter padding for a button already styled by styleBorderedButton (`small`: 2 × 10, else 4 × 8).
void tightenBorderedButton(QPushButton* button, bool small);
// A segment of a segmented picker: the accent ground and black ink when current, else no ground.
void styleSegment(QPushButton* button, bool current);
// A subclip's export mark: the accent ground and black ink when chosen, else a faint veil and quiet ink.
void styleExportMark(QPushButton* button, bool chosen);
// A round dot of one colour (the done sheet's count chips).
void styleDot(QWidget* dot, const QColor& color, int radius);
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
