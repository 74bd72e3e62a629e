/*
 * Supplies the widgets' shared look: fonts, inks, painted indicators, style sheets and the
 * application-wide dark theme. Colours are painted directly, put into a palette or written into a
 * style sheet as text; palettes and sheets keep the values of the moment they were built, so a
 * change of accent or contrast needs the styling call repeated. TextScaler holds the text scale
 * and the base size of each registered widget, and its signal tells checkboxes to be measured
 * again.
 */
#include "kit/views/Style.h"

#include "app/Styling.h"
#include "kit/views/CheckBoxPaint.h"
#include "kit/views/Symbols.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace dorvik {
namespace {

// The accent outline of every on/off control, full and filled when on, at 55 % when off, so that radio
// buttons and checkboxes read alike.
void paintAccentIndicator(QPainter& p, const QPainterPath& shape, bool on) {
    // The painter's pen and brush are left changed, so callers save the painter or set both again
    // before drawing on.
    const QColor accent = dorvik::style::appAccentColor();
    if (on) p.fillPath(shape, accent);
    QColor stroke = accent;
    stroke.setAlphaF(on ? 1.0f : 0.55f);
    // The stroke is centred on the path, so 0.75 of its 1.5 width falls outside the shape and
    // needs room there.
    QPen pen(stroke, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// Fusion with the application's own radio buttons: Fusion draws the chosen one as a small grey dot on grey.
class ApplicationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // A menu taller than the screen (a picker over thousands of clips) scrolls, rather than spreading into
    // columns that run off the screen's edge.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Every primitive but the radio indicator keeps Fusion's drawing.
        if (element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Painter opacity multiplies into ring, fill and dot alike, so a disabled button fades as
        // a whole; the closing restore() undoes it.
        if (!(option->state & State_Enabled)) painter->setOpacity(0.4);
        const bool on = option->state & State_On;
        // Taking off 2 leaves 1 free on each side for the outline's overhang: a 16 by 16 rectangle
        // gives a circle 14 across.
        const double side = std::min(option->rect.width(), option->rect.height()) - 2.0;
        const QRectF circle(QPointF(0, 0), QSizeF(side, side));
        // The rectangle is converted before its centre is taken, because QRect::center() rounds to
        // whole pixels: for 16 pixels from 0 it gives 7, while QRectF gives 8.
        const QRectF box = circle.translated(QRectF(option->rect).center() - circle.center());
        QPainterPath ring;
        ring.addEllipse(box);
        paintAccentIndicator(*painter, ring, on);
        if (on) {
            // A diameter, halved below because drawEllipse takes radii: a circle 14 across gets a
            // dot of 5.32, drawn with radius 2.66.
            const double dot = side * 0.38;
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            painter->drawEllipse(box.center(), dot / 2, dot / 2);
        }
        painter->restore();
    }
};

}  // namespace

namespace view_style {

// The size is scaled first and then converted to font points. Only monospaced selects another
// family; the rounded design gets the same general system font as the default one.
QFont scaledFont(double size, QFont::Weight weight, FontDesign design, double scale) {
    QFont f = QFontDatabase::systemFont(design == FontDesign::monospaced ? QFontDatabase::FixedFont
                                                                          : QFontDatabase::GeneralFont);
    f.setPointSizeF(style::fontPointsForLogicalSize(style::scaledPointSize(size, scale)));
    f.setWeight(weight);
    return f;
}

// The variable's presence decides, not its value, so setting it to 0 also counts as on. It is
// looked up on each call.
bool increasedContrast() { return qEnvironmentVariableIsSet("DORVIK_INCREASED_CONTRAST"); }

namespace {
QColor textColor(style::TextLevel level) {
    switch (level) {
        case style::TextLevel::primary: return QColor(255, 255, 255, 235);
        case style::TextLevel::secondary: return QColor(235, 235, 245, 153);
        // Starts from the secondary ink, whose alpha of 153 is 0.6 of full, and multiplies that
        // alpha by the tertiary factor. A change to the secondary colour above has to be repeated
        // here.
        case style::TextLevel::tertiary: {
            QColor c(235, 235, 245, 153);
            c.setAlphaF(c.alphaF() * style::kTertiaryOpacity);
            return c;
        }
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new level is left out.
    return Qt::white;
}
}  // namespace

QColor primaryText() { return textColor(style::TextLevel::primary); }
// The contrast setting picks the level first and the level then picks the ink, so contrast adds no
// colours of its own here.
QColor secondaryText() { return textColor(style::secondaryLevel(increasedContrast())); }
QColor tertiaryText() { return textColor(style::tertiaryLevel(increasedContrast())); }

// Half of the line lies outside `rect`: a caller passing a widget's full bounds loses that half to
// clipping, and insetting by 0.5 keeps the line whole. The painter's state is put back at the end.
void paintControlBorder(QPainter& painter, const QRectF& rect, double cornerRadius, double base) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(style::controlBorderOpacity(base, increasedContrast())));
    QPen pen(c, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

// Replaces whatever sheet the button had. The accent is written as #rrggbb, so an alpha in it
// would be dropped.
void styleAccentButton(QPushButton* button, bool prominent) {
    const QString accent = dorvik::style::appAccentColor().name();
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        prominent ? QStringLiteral("QPushButton{background:%1;color:black;border:none;border-radius:6px;padding:8px 14px;}"
                                   "QPushButton:disabled{background:rgba(255,255,255,0.12);color:rgba(255,255,255,0.35);}"
                                   "QPushButton:pressed{background:#1bb3cb;}")
                        .arg(accent)
                  : QStringLiteral("QPushButton{background:rgba(255,255,255,0.08);color:%1;border:1px solid "
                                   "rgba(255,255,255,0.18);border-radius:6px;padding:8px 14px;}"
                                   "QPushButton:pressed{background:rgba(255,255,255,0.16);}")
                        .arg(accent));
}

// Sets the whole sheet anew, which also discards padding added earlier by tightenBorderedButton;
// call that one afterwards.
void styleBorderedButton(QPushButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(255,255,255,0.08);color:white;border:1px solid rgba(255,255,255,0.18);"
        "border-radius:6px;padding:8px 14px;}QPushButton:pressed{background:rgba(255,255,255,0.16);}"
        "QPushButton:disabled{color:rgba(255,255,255,0.35);}"));
}

// The parent owns the button; with a null parent the caller does. The icon size is rounded to
// whole points, so 13.5 becomes 14.
QToolButton* symbolButton(const QString& symbol, double size, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbols::icon(symbol));
    button->setIconSize(QSize(qRound(size), qRound(size)));
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;padding:2px;}"
                                         "QToolButton:disabled{opacity:0.4;}"));
    return button;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Editing a copy of the current palette keeps the widget's other roles. Labels read WindowText
    // and buttons ButtonText, hence both; without a group argument the colour also applies to the
    // disabled state, which then no longer dims.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    widget->setPalette(pal);
}

void fillBackground(QWidget* widget, const QColor& color) {
    // A child widget paints no ground of its own until this is on, so the palette colour alone
    // would not show.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    widget->setPalette(pal);
}

// Leaves the painter's pen, brush and, when checked, font changed; a caller that draws on
// afterwards sets its own.
void paintCheckBox(QPainter& painter, const QRectF& box, double cornerRadius, bool checked, const QFont& markFont) {
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    paintAccentIndicator(painter, path, checked);
    if (!checked) return;
    painter.setPen(Qt::black);
    painter.setFont(markFont);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("✓"));
}

QWidget* divider(QWidget* parent, double opacity) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    QColor c(Qt::white);
    // `opacity` scales the usual strength of 0.12 and is not an alpha itself: 0.5 gives 0.06.
    c.setAlphaF(static_cast<float>(0.12 * opacity));
    fillBackground(line, c);
    return line;
}

QPushButton* quietTextButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // In a dialog, push buttons are auto-default, and Enter could otherwise press this quiet one.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // The ink is translucent, so it is written with its alpha first: 235, 235, 245 at 153 becomes
    // #99ebebf5. A plain name() would make it opaque.
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;}")
                              .arg(secondaryText().name(QColor::HexArgb)));
    return button;
}

namespace {
// Sheets with a selector reach only that widget class; the bare declarations, such as the rules,
// the error text and the path chip, also pass down to child widgets. There is no default case, so
// compilers can point out a look without a sheet.
QString sheetOf(Look look) {
    switch (look) {
        case Look::plainSymbolButton: return QStringLiteral("QToolButton{border:none;background:transparent;padding:0;}");
        case Look::plainTextButton: return QStringLiteral("QPushButton{border:none;background:transparent;padding:0;}");
        case Look::crumbButton:
            return QStringLiteral("QPushButton{border:none;background:transparent;padding:0;text-align:left;}");
        case Look::backButton: return QStringLiteral("QPushButton{border:none;background:transparent;color:white;}");
        case Look::plainField: return QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}");
        case Look::searchField: return QStringLiteral("QLineEdit{background:transparent;border:none;color:white;}");
        case Look::textField:
            return QStringLiteral("QLineEdit{background:#1f1f1f;border:1px solid rgba(255,255,255,0.18);"
                                  "border-radius:5px;padding:4px 6px;color:white;}");
        case Look::notesField:
            return QStringLiteral("QPlainTextEdit{background:#1f1f1f;border:none;border-radius:4px;padding:6px;"
                                  "color:white;}");
        case Look::panelNotesField:
            return QStringLiteral("QPlainTextEdit{background:rgba(255,255,255,0.05);border-radius:4px;color:%1;}")
                .arg(primaryText().name(QColor::HexArgb));
        // The radius of 11 makes a circle only on a 22 by 22 button, and the sheet sets no size,
        // so the caller has to.
        case Look::roundSymbolButton:
            return QStringLiteral("QToolButton{border:none;border-radius:11px;background:rgba(255,255,255,0.06);}");
        // An alpha above 1 counts out of 255: 26 is about 0.10, against the 0.06 of the look
        // above.
        case Look::roundToggleButton:
            return QStringLiteral("QToolButton { background: rgba(255,255,255,26); border: none; border-radius: 11px; }");
        case Look::keyCap:
            return QStringLiteral("QLabel{background:rgba(255,255,255,0.10);border:1px solid "
                                  "rgba(255,255,255,0.18);border-radius:5px;padding:3px 6px;color:white;}");
        case Look::verticalRule: return QStringLiteral("background:rgba(255,255,255,0.15);");
        case Look::toolbarRule: return QStringLiteral("background:rgba(255,255,255,0.12);");
        case Look::helpPage: return QStringLiteral("QTextBrowser{background:#121212;}");
        case Look::errorText: return QStringLiteral("color: rgb(255, 69, 58);");
        case Look::pathChip:
            return QStringLiteral("background: rgba(255,255,255,15); border-radius: 4px; padding: 5px 9px;");
        case Look::compactMenu: return QStringLiteral("QMenu{padding:4px;}QMenu::item{padding:4px 18px;}");
        // Matches only a QFrame whose object name is searchBox; under another name the look has no
        // effect. The name also keeps the ground off frames nested inside.
        case Look::searchBox:
            return QStringLiteral("QFrame#searchBox{background:rgba(255,255,255,0.06);border-radius:4px;}");
        case Look::countBadge:
            return QStringLiteral("QLabel{background:rgba(255,255,255,0.10);padding:1px 6px;border-radius:8px;}");
        case Look::sourceBadge:
            return QStringLiteral("QLabel{background:rgba(255,255,255,0.10);border-radius:9px;padding:2px 7px;color:%1;}")
                .arg(primaryText().name(QColor::HexArgb));
        case Look::transparentLabel:
            return QStringLiteral("QLabel{color:%1;background:transparent;}").arg(primaryText().name(QColor::HexArgb));
        // The 8-pixel bar less a margin of 1 on each side leaves a handle 6 wide, which the radius
        // of 3 rounds fully. The minimum height keeps the handle large enough to grab in very long
        // lists, and zero-height line controls remove the arrow buttons.
        case Look::slimScrollList:
            return QStringLiteral(
                "QListView{background:transparent;}"
                "QScrollBar:vertical{width:8px;background:transparent;margin:0;}"
                "QScrollBar::handle:vertical{background:rgba(255,255,255,70);border-radius:3px;min-height:24px;margin:1px;}"
                "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}");
        // The radius is half the maximum height of 6, which gives the track round ends.
        case Look::progressBar:
            return QStringLiteral("QProgressBar { background: rgba(255,255,255,30); border: none;"
                                  " border-radius: 3px; max-height: 6px; }"
                                  " QProgressBar::chunk { background: %1; border-radius: 3px; }")
                .arg(style::appAccentColor().name());
        // Both states share one sheet and differ in the alpha, 20 or 10 out of 255. There is no
        // :disabled rule, so the caller switches the look when the button's state changes.
        case Look::infoButton:
        case Look::infoButtonOff:
            return QStringLiteral("QToolButton{border:none;border-radius:4px;padding:6px;background:rgba(255,255,255,%1);}")
                .arg(look == Look::infoButton ? 20 : 10);
    }
    // An empty sheet, which removes the widget's styling, for a value outside the enumerators.
    return {};
}

// Setting a style sheet parses it and polishes the widget again even when it is the same text: screens that
// restyle on every refresh skip the work when nothing changed.
void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}
}  // namespace

// Replaces the widget's whole sheet, so looks do not add up: the last one set counts.
void setLook(QWidget* widget, Look look) {
    setSheet(widget, sheetOf(look));
}

// Appends a rule instead of replacing the sheet: of two equally specific rules the later one wins,
// so 8px 14px becomes 2px 10px while colours and border stay. Each call lengthens the sheet, so
// call it once after styleBorderedButton.
void tightenBorderedButton(QPushButton* button, bool small) {
    button->setStyleSheet(button->styleSheet() + (small ? QStringLiteral("QPushButton{padding:2px 10px;}")
                                                        : QStringLiteral("QPushButton{padding:4px 8px;}")));
}

// Padding and border are the same in both states, so a segment keeps its size when the choice
// moves. The two-argument arg() fills both places in one pass.
void styleSegment(QPushButton* button, bool current) {
    const QColor content = current ? style::inkOnAccent() : primaryText();
    setSheet(button, QStringLiteral("QPushButton { padding: 7px 14px; border: none; border-radius: 6px;"
                                    " color: %1; background: %2; }")
                         .arg(content.name(QColor::HexArgb),
                              current ? style::appAccentColor().name() : QStringLiteral("transparent")));
}

// The quiet ink is split into components, with its alpha as a fraction: 153 becomes 0.6. Each
// chained arg() fills the lowest-numbered place left, so the order of the calls matters.
void styleExportMark(QPushButton* button, bool chosen) {
    const QColor secondary = secondaryText();
    setSheet(button,
             chosen ? QStringLiteral("QPushButton{border:none;border-radius:3px;color:black;background:%1;padding:0;}")
                          .arg(style::appAccentColor().name())
                    : QStringLiteral("QPushButton{border:none;border-radius:3px;color:rgba(%1,%2,%3,%4);"
                                     "background:rgba(255,255,255,0.10);padding:0;}")
                          .arg(secondary.red())
                          .arg(secondary.green())
                          .arg(secondary.blue())
                          .arg(secondary.alphaF()));
}

// The shape is round only when `radius` is half the widget's side, such as 4 for a dot of 8; the
// size is the caller's to set. Any alpha in the colour is dropped.
void styleDot(QWidget* dot, const QColor& color, int radius) {
    setSheet(dot, QStringLiteral("background: %1; border-radius: %2px;").arg(color.name()).arg(radius));
}

QPalette darkPalette() {
    const QColor window(18, 18, 18), base = style::fieldGround(), button(45, 45, 45);
    // Built from the button and window colours so that the shades styles draw bevels and frames
    // with (light, mid, dark, shadow) are dark as well.
    QPalette p(button, window);
    const QColor disabledText(255, 255, 255, 90);
    // Inactive means a window without keyboard focus; it gets the same colours as Active, so a
    // window keeps its look when another one is in front.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? disabledText : primaryText();
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor(38, 38, 38));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, QColor(255, 255, 255, 90));
        // Selections in disabled controls turn grey, which leaves the accent to those that can be
        // used.
        p.setColor(group, QPalette::Highlight, disabled ? QColor(60, 60, 60) : dorvik::style::appAccentColor());
        p.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(Qt::black));
        p.setColor(group, QPalette::ToolTipBase, button);
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::Link, dorvik::style::appAccentColor());
        p.setColor(group, QPalette::LinkVisited, dorvik::style::appAccentColor());
    }
    return p;
}

// The proxy takes ownership of the Fusion style and the application takes ownership of the proxy.
// Where Fusion cannot be created the current style stays, without the custom radio buttons and
// scrolling menus, and the steps below still apply.
void applyApplicationStyle(QApplication& app) {
    // Fusion draws with the palette on every platform theme; native desktop styles may ignore it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new ApplicationStyle(fusion));
    // Set after the style, because a change of application style can bring the palette back to the
    // system's.
    QApplication::setPalette(darkPalette());
    // What the palette does not reach: tooltip frames and the calendar's navigation bar, which the
    // style fills with the selection colour.
    app.setStyleSheet(QStringLiteral(
        "QToolTip{color:white;background-color:#2d2d2d;border:1px solid rgba(255,255,255,0.18);padding:3px;}"
        "QCalendarWidget QWidget#qt_calendar_navigationbar{background-color:#2d2d2d;}"
        "QCalendarWidget QToolButton{color:white;background:transparent;border:none;padding:2px 6px;}"
        "QCalendarWidget QToolButton:hover{background:rgba(255,255,255,0.10);border-radius:4px;}"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quivane-dorvik.svg")));
}

// Child widgets without colours of their own inherit the palette; the style and the application's
// style sheet are left alone.
void applyDarkPalette(QWidget* window) { window->setPalette(darkPalette()); }

}  // namespace view_style

TextScaler::TextScaler(double scale, QObject* parent) : QObject(parent), scale_(scale) {}

void TextScaler::setScale(double scale) {
    // Setting the present scale again does nothing and sends no signal, so a listener may pass the
    // value back without causing a loop.
    if (scale == scale_) return;
    scale_ = scale;
    // Has to come before the loop below, which uses each pointer without a null check.
    std::erase_if(entries_, [](const Entry& e) { return e.widget.isNull(); });
    // Fonts are worked out from the stored base size, not from the widget's present font, so
    // repeated changes do not build up: going from 1.0 to 1.5 and back gives the first font again.
    for (const Entry& e : entries_) e.widget->setFont(font(e.size, e.weight, e.design));
    // Sent last, so listeners that measure text already see the new fonts.
    emit scaleChanged(scale_);
}

// `widget` must not be null. Applying to one widget twice adds a second entry; the entries run in
// order on a scale change, so the latest size wins.
void TextScaler::apply(QWidget* widget, double size, QFont::Weight weight, FontDesign design) {
    widget->setFont(font(size, weight, design));
    // Screens come and go under one scaler for the whole run: the entries of widgets that are gone make room
    // before the list grows, so it stays as long as what is shown, not as what was ever shown.
    if (entries_.size() == entries_.capacity())
        std::erase_if(entries_, [](const Entry& e) { return e.widget.isNull(); });
    // Erasing keeps the vector's capacity: with 64 places full and 40 widgets gone, this and the
    // next 39 entries fit without another sweep. If none are gone, the vector grows here. The
    // QPointer turns null by itself when its widget is destroyed.
    entries_.push_back({widget, size, weight, design});
}

// Gives a font at the present scale without tracking anyone; a caller that keeps the result asks
// again after scaleChanged.
QFont TextScaler::font(double size, QFont::Weight weight, FontDesign design) const {
    return view_style::scaledFont(size, weight, design, scale_);
}

// `scaler` must not be null and has to outlive the checkbox, which uses it on each paint. The
// checkbox does not register itself, so its label follows the scale only when the caller passes it
// to TextScaler::apply.
QuivaneCheckbox::QuivaneCheckbox(const QString& text, TextScaler* scaler, QWidget* parent, double boxSize,
                                 double cornerRadius, double spacing)
    : QAbstractButton(parent), scaler_(scaler), boxSize_(boxSize), cornerRadius_(cornerRadius), spacing_(spacing) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Makes the layout ask for sizeHint() again. Passing `this` as context ends the connection
    // together with the checkbox.
    connect(scaler_, &TextScaler::scaleChanged, this, [this] { updateGeometry(); });
}

// With the default box of 14 and gap of 8 the width is 22 plus the text plus 2, and the height is
// at least 16. The extra 2 leaves room for the outline, which reaches past the box.
QSize QuivaneCheckbox::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(qCeil(boxSize_ + spacing_) + fm.horizontalAdvance(text()) + 2,
                 std::max(qCeil(boxSize_) + 2, fm.height()));
}

void QuivaneCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Starts at x = 1 so the outline is not clipped on the left, and is centred vertically: a box
    // of 14 in a height of 20 starts at y = 3.
    const QRectF box(1, (height() - boxSize_) / 2.0, boxSize_, boxSize_);
    // The box keeps its size while the mark grows with the text scale: 14 × 0.65 asks for size 9.1
    // before scaling.
    view_style::paintCheckBox(p, box, cornerRadius_, isChecked(), scaler_->font(boxSize_ * 0.65, QFont::Bold));
    // Pen and font are set again because paintCheckBox changed them. The palette's present group
    // is used, so a disabled checkbox gets the dimmed ink of the dark palette.
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(QRectF(box.right() + spacing_, 0, width() - box.right() - spacing_, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace dorvik
