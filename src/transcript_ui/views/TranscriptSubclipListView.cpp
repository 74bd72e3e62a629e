/*
 * Builds one widget per subclip of the focused clip and passes its clicks on to the model's
 * TranscriptSubclips, editing no project data here. Rows are snapshots: their texts are filled in
 * once at construction, so rebuild() replaces the rows when the store reports a project change or
 * another clip gets the focus. The edited and selected states are read from the model during
 * painting instead, so restyle() needs no more than a repaint. Replaced rows stay hidden until the
 * event loop deletes them, while shown_ holds just the current ones.
 */
#include "transcript_ui/views/TranscriptSubclipListView.h"

#include "app/Styling.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "store/ProjectStore.h"
#include "transcript_ui/SubclipListTexts.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TranscriptSubclips.h"
#include "transcript_ui/views/SubclipPaddingPopover.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

namespace texts = subclip_list_texts;
using Edge = trim_draft::Edge;

// Without a scaler the widget keeps the font it already has; size, weight and design are then
// ignored.
void scale(TextScaler* scaler, QWidget* widget, double size, QFont::Weight weight = QFont::Normal,
           FontDesign design = FontDesign::default_) {
    if (scaler) scaler->apply(widget, size, weight, design);
}

// A nudge: the symbol, bold, on a faint rounded ground.
class NudgeButton : public QToolButton {
public:
    // The size is fixed and does not follow the text scaler. Taking no focus leaves the keyboard
    // where it was, so nudging does not pull it out of a text or field in use.
    NudgeButton(const QString& symbol, const QString& help, QWidget* parent) : QToolButton(parent) {
        setIcon(symbols::icon(symbol, view_style::primaryText()));
        setIconSize(QSize(12, 12));
        setFixedSize(22, 18);
        setToolTip(help);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the style's button painting altogether, so the pressed state shows through the
    // stronger veil (0.2 against 0.08) and nothing else.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 3, 3);
        p.fillPath(ground, style::veilF(isDown() ? 0.2f : 0.08f));
        // Centres the icon by moving a rectangle from the origin by the distance between the two
        // centres. In the 22 by 18 button the centres are (10, 8) and (5, 5), so the 12 by 12 icon
        // moves to (5, 3), leaving 5 pixels at the sides and 3 above and below.
        const QRect target(QPoint(0, 0), iconSize());
        icon().paint(&p, QRect(target.translated(rect().center() - target.center())));
    }
};

// One subclip: title line and trim line; the row's ground shows whether it is edited or selected.
class SubclipRow : public QWidget {
public:
    // Keeps its own copy of the subclip but just a reference to the model, which must outlive the
    // row. The labels are filled from the copy here and not updated later; changed names or times
    // need a new row.
    SubclipRow(TranscriptScreenModel& model, const Subclip& subclip, TextScaler* scaler, QWidget* parent)
        : QWidget(parent), model_(model), subclip_(subclip) {
        setObjectName(QStringLiteral("transcriptSubclipRow"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(6);

        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        auto* name = new ElidedLabel(1, Qt::ElideMiddle, this);
        name->setObjectName(QStringLiteral("subclipName"));
        scale(scaler, name, 13, QFont::Medium);
        name->setFullText(texts::displayName(subclip));
        auto* range = new QLabel(texts::storedRange(subclip), this);
        range->setObjectName(QStringLiteral("subclipRange"));
        scale(scaler, range, 12, QFont::Normal, FontDesign::monospaced);
        view_style::setTextColor(range, view_style::secondaryText());
        // The name takes all spare width and is elided in the middle when short of room, so the
        // range beside it stays readable.
        title->addWidget(name, 1);
        title->addWidget(range);
        column->addLayout(title);

        auto* trim = new QHBoxLayout;
        trim->setSpacing(6);
        const auto edgeLabel = [&](const QString& text, int width) {
            auto* label = new QLabel(text, this);
            scale(scaler, label, 12, QFont::Medium);
            view_style::setTextColor(label, view_style::secondaryText());
            label->setMinimumWidth(width);  // wider when a larger text needs it
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return label;
        };
        const auto nudge = [&](const char* symbol, const QString& help, Edge edge, double step) {
            auto* button = new NudgeButton(QString::fromLatin1(symbol), help, this);
            // Edge and step are captured by value because the click comes long after this
            // constructor's locals are gone. The clip is looked up at the click, not at
            // construction; with no clip focused the click does nothing.
            connect(button, &QToolButton::clicked, this, [this, edge, step] {
                if (const auto clip = model_.focusedClip()) model_.subclips().nudgeTrim(subclip_, *clip, edge, step);
            });
            return button;
        };
        trim->addWidget(edgeLabel(texts::kIn, 18));
        // The sign of the step carries the direction and Edge the end it applies to: left chevrons
        // pass -kNudgeStep, right chevrons +kNudgeStep.
        trim->addWidget(nudge("chevron.left", texts::kInEarlierHelp, Edge::in, -trim_draft::kNudgeStep));
        trim->addWidget(nudge("chevron.right", texts::kInLaterHelp, Edge::in, trim_draft::kNudgeStep));
        trim->addSpacing(6);
        trim->addWidget(edgeLabel(texts::kOut, 24));
        trim->addWidget(nudge("chevron.left", texts::kOutEarlierHelp, Edge::out, -trim_draft::kNudgeStep));
        trim->addWidget(nudge("chevron.right", texts::kOutLaterHelp, Edge::out, trim_draft::kNudgeStep));
        trim->addStretch(1);
        auto* remove = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 13, texts::kDeleteHelp, this);
        remove->setObjectName(QStringLiteral("subclipDelete"));
        remove->setFocusPolicy(Qt::NoFocus);
        connect(remove, &QToolButton::clicked, this, [this] { model_.subclips().confirmDeleteSubclip(subclip_); });
        trim->addWidget(remove);
        column->addLayout(trim);
    }

    const Subclip& subclip() const { return subclip_; }

protected:
    // Asks the model at paint time instead of storing flags, so a state change needs no more than
    // update(). The two marks are independent: a row can be both filled as edited and outlined as
    // selected.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (model_.activeSubclipId() == subclip_.id)
            p.fillRect(rect(), style::withAlpha(style::appAccentColor(), qRound(0.15 * 255)));
        if (model_.subclips().isMultiSelected(subclip_.id)) {
            QPen pen(style::rangeColor(), 1.5);
            p.setPen(pen);
            // The 1.5 pen straddles its path, so an inset of 0.75 keeps the whole stroke inside
            // the row. In a row 200 wide and 60 high the outline spans y 0 to 60 and, with the
            // extra pixel at the sides, x 1 to 199.
            p.drawRect(QRectF(rect()).adjusted(1.75, 0.75, -1.75, -0.75));
        }
    }
    // Presses on the nudge and delete buttons are taken by those buttons and do not count as taps
    // on the row. Other mouse buttons go to the base class, which lets them travel on to the
    // parent.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // The keys held at the click: Shift extends, else Ctrl toggles.
        const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
        using Tap = TranscriptSubclips::TapModifier;
        const Tap tap = keys & Qt::ShiftModifier ? Tap::range : keys & Qt::ControlModifier ? Tap::toggle : Tap::none;
        // A local copy, so that the argument does not hang on this row's member while the tap is
        // handled and the list may be replaced.
        const Subclip subclip = subclip_;
        if (const auto clip = model_.focusedClip()) model_.subclips().handleSubclipTap(subclip, *clip, tap);
    }

private:
    TranscriptScreenModel& model_;
    Subclip subclip_;
};

}  // namespace

// The scaler may be null; model and store are used by reference and by their signals. The signals
// are connected and the first rebuild() runs at the end, since rebuild() needs scroll_, rows_ and
// empty_ to exist.
TranscriptSubclipListView::TranscriptSubclipListView(TranscriptScreenModel& model, ProjectStore& store,
                                                     TextScaler* scaler, QWidget* parent)
    : QWidget(parent), model_(model), scaler_(scaler) {
    setObjectName(QStringLiteral("transcriptSubclipList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 0);
    auto* title = new QLabel(texts::kHeader, this);
    scale(scaler, title, 12, QFont::Medium);
    view_style::setTextColor(title, view_style::secondaryText());
    paddingButton_ = view_style::symbolButton(QStringLiteral("slider.horizontal.3"), 12, texts::kPaddingHelp, this);
    paddingButton_->setObjectName(QStringLiteral("transcriptPaddingButton"));
    paddingButton_->setFocusPolicy(Qt::NoFocus);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(paddingButton_);
    column->addLayout(header);
    column->addSpacing(6);
    column->addWidget(view_style::divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is there at any length keeps the row width the same when the list grows past the
    // viewport.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_style::setLook(scroll_, view_style::Look::slimScrollList);
    auto* content = new QWidget(scroll_);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    empty_ = new QLabel(texts::kEmpty, content);
    empty_->setObjectName(QStringLiteral("transcriptSubclipsEmpty"));
    empty_->setWordWrap(true);
    empty_->setContentsMargins(12, 12, 12, 12);
    scale(scaler, empty_, 12);
    view_style::setTextColor(empty_, view_style::secondaryText());
    // The empty text stays in the layout for good and marks the place where rebuild() inserts
    // rows; the stretch after it pushes everything to the top.
    rows_->addWidget(empty_);
    rows_->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    popover_ = new SubclipPaddingPopover(model_.subclips().padding(), scaler, this);
    popover_->hide();
    connect(paddingButton_, &QToolButton::clicked, this, &TranscriptSubclipListView::togglePaddingPopover);

    connect(&model_, &TranscriptScreenModel::focusedClipChanged, this, &TranscriptSubclipListView::rebuild);
    connect(&model_, &TranscriptScreenModel::subclipChanged, this, &TranscriptSubclipListView::restyle);
    connect(&store, &ProjectStore::projectChanged, this, &TranscriptSubclipListView::rebuild);
    rebuild();
}

bool TranscriptSubclipListView::showsPaddingPopover() const { return popover_->isVisible(); }

// The order matters when opening: reload() comes before adjustSize() so that the size fits the
// current values, and the size must be settled before move(), which uses the popover's width.
void TranscriptSubclipListView::togglePaddingPopover() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->reload();
    popover_->adjustSize();
    // Lines up the right edges, just below the button: with a button 20 wide and a popover 220
    // wide, the left edge lies 200 pixels left of the button's.
    popover_->move(paddingButton_->mapToGlobal(QPoint(paddingButton_->width() - popover_->width(), paddingButton_->height())));
    popover_->show();
}

std::vector<std::string> TranscriptSubclipListView::rowIds() const {
    std::vector<std::string> ids;
    for (const Shown& entry : shown_) ids.push_back(entry.id);
    return ids;
}

// Gives null for an id not in the list. The pointer is good until the next rebuild(), so look it
// up again instead of keeping it.
QWidget* TranscriptSubclipListView::row(const std::string& subclipId) const {
    for (const Shown& entry : shown_)
        if (entry.id == subclipId) return entry.row;
    return nullptr;
}

// The rows are made anew when the project or the shown clip changes. A row may be asking for its own delete
// at that moment, so the old ones go once control is back in the event loop.
void TranscriptSubclipListView::rebuild() {
    for (const Shown& entry : shown_) {
        // Layouts skip hidden widgets, so the old rows take up no room beside the new ones while
        // they wait for deletion.
        entry.holder->hide();
        entry.holder->deleteLater();
    }
    // From here row(), rowIds() and restyle() no longer reach the widgets queued for deletion.
    shown_.clear();
    const auto clip = model_.focusedClip();
    const std::vector<Subclip> subclips = clip ? TranscriptSubclips::rows(*clip) : std::vector<Subclip>{};
    QWidget* content = scroll_->widget();
    // The old holders still occupy layout slots until they are deleted, so the index is looked up,
    // not taken as 0. With three old rows waiting in slots 0 to 2, empty_ is at 3 and the new rows
    // go in from 3 on, pushing it down.
    int at = rows_->indexOf(empty_);
    for (const Subclip& subclip : subclips) {
        auto* holder = new QWidget(content);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* row = new SubclipRow(model_, subclip, scaler_, holder);
        stack->addWidget(row);
        stack->addWidget(view_style::divider(holder, 0.3));
        rows_->insertWidget(at++, holder);
        shown_.push_back({subclip.id, holder, row});
    }
    // Having no focused clip gives an empty list too, so the same text shows in both cases.
    empty_->setVisible(subclips.empty());
}

void TranscriptSubclipListView::restyle() {
    for (const Shown& entry : shown_) entry.row->update();
}

}  // namespace dorvik
