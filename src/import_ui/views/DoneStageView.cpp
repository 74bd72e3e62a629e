/*
 * Builds the last page of the import sheet from a finished run's results. The constructor reads
 * counts, refused sidecars, failures and unreadable files from the model once, and helper
 * functions turn them into rows of labels in one scrolling column. Nothing here listens to the
 * model afterwards, so the page shows the results as they stood when it was made. The texts come
 * from import_texts; this code decides looks, order and which sections appear. The buttons, the
 * header's back control and the Return and Enter keys lead out through the view's own requests.
 */
#include "import_ui/views/DoneStageView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "kit/views/WizardHeaderBar.h"
#include "import_ui/ImportStageTexts.h"
#include "import_ui/ImportViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

using Kind = import_texts::CountRow::Kind;

// What distinguishes one kind of count row from another. Both pointers refer to string literals,
// so a copy can be kept without owning them.
struct RowLook {
    const char* name;  // object name of the row
    const char* symbol;
    QColor colour;
};

// There is no default case, so a compiler that checks switches can point out a newly added kind
// that has no look yet.
RowLook look(Kind kind) {
    switch (kind) {
    case Kind::succeeded: return {"succeededRow", "checkmark.circle.fill", style::successColor()};
    case Kind::sidecars: return {"sidecarsRow", "doc.badge.plus", style::appAccentColor()};
    case Kind::skipped: return {"skippedRow", "minus.circle", view_style::secondaryText()};
    case Kind::failed: return {"failedRow", "xmark.circle.fill", style::failureColor()};
    }
    // Reached only by a value outside the four cases: null name and symbol, which fromLatin1 turns
    // into null strings, and an invalid colour.
    return {};
}

// One line of symbol, number and text. The parent owns the row, but the caller still has to put it
// into a layout.
QWidget* countRow(const import_texts::CountRow& row, TextScaler* scaler, QWidget* parent) {
    const RowLook l = look(row.kind);
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(l.name));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* symbol = new QLabel(w);
    // The fixed column lines up the numbers of all rows, whatever symbol they carry; the 16-pixel
    // icon is centred in it.
    symbol->setFixedWidth(22);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbols::icon(QString::fromLatin1(l.symbol), l.colour).pixmap(16, 16));
    line->addWidget(symbol);
    auto* count = new QLabel(QString::number(row.count), w);
    // This name and "label" repeat in each row, so find the row by its own object name first and
    // search inside it.
    count->setObjectName(QStringLiteral("count"));
    scaler->apply(count, 16, QFont::DemiBold);
    line->addWidget(count);
    auto* label = new QLabel(QString::fromStdString(row.label), w);
    label->setObjectName(QStringLiteral("label"));
    scaler->apply(label, 14);
    view_style::setTextColor(label, view_style::secondaryText());
    line->addWidget(label);
    line->addStretch();
    return w;
}

// Lists the failures in the order given, name beside message. The labels copy the text, so the
// vector is not needed once this returns.
QWidget* failureList(const std::vector<ImportViewModel::Failure>& failures, TextScaler* scaler, QWidget* parent) {
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("failureList"));
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 6, 0, 0);
    stack->setSpacing(4);
    for (const auto& failure : failures) {
        // Created without a parent: addLayout below hands it to the stack, while its labels
        // already belong to the list widget.
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        auto* name = new QLabel(QString::fromStdString(failure.filename), list);
        name->setObjectName(QStringLiteral("failureFilename"));
        // By default QLabel guesses the format, so a file called "<b>a</b>.mov" would lose its
        // tags and show in bold.
        name->setTextFormat(Qt::PlainText);
        scaler->apply(name, 13, QFont::Normal, FontDesign::monospaced);
        line->addWidget(name, 0, Qt::AlignTop);
        auto* message = new QLabel(QString::fromStdString(failure.message), list);
        message->setObjectName(QStringLiteral("failureMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        scaler->apply(message, 13);
        view_style::setTextColor(message, view_style::secondaryText());
        // Only the message has a stretch factor, so it takes the width the name leaves and wraps
        // there. Top alignment keeps the name level with the message's first line.
        line->addWidget(message, 1, Qt::AlignTop);
        stack->addLayout(line);
    }
    return list;
}

// The files read as no media at all, always shown: their clips are in the project but will not play.
QWidget* unreadableSection(const std::vector<std::string>& files, TextScaler* scaler, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("unreadableSection"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* symbol = new QLabel(section);
    symbol->setFixedWidth(22);
    symbol->setAlignment(Qt::AlignCenter);
    const QIcon warning = symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), style::warningColor());
    symbol->setPixmap(warning.pixmap(16, 16));
    heading->addWidget(symbol);
    // The heading and the note both get this count, so their wording is chosen from the same
    // number.
    const int count = int(files.size());
    auto* title = new QLabel(QString::fromStdString(import_texts::unreadableHeading(count)), section);
    title->setObjectName(QStringLiteral("unreadableHeading"));
    scaler->apply(title, 14, QFont::DemiBold);
    heading->addWidget(title, 1);
    stack->addLayout(heading);
    // The note and the names line up under the heading's text, past the symbol's column.
    auto* lines = new QVBoxLayout;
    // 32 is the symbol's width of 22 plus the heading's spacing of 10; change either and this
    // margin must follow.
    lines->setContentsMargins(32, 0, 0, 0);
    lines->setSpacing(4);
    auto* note = new QLabel(QString::fromStdString(import_texts::unreadableNote(count)), section);
    note->setObjectName(QStringLiteral("unreadableNote"));
    note->setWordWrap(true);
    scaler->apply(note, 13);
    view_style::setTextColor(note, view_style::secondaryText());
    lines->addWidget(note);
    for (const std::string& file : files) {
        auto* name = new QLabel(QString::fromStdString(file), section);
        name->setObjectName(QStringLiteral("unreadableFile"));
        name->setTextFormat(Qt::PlainText);
        name->setContentsMargins(0, 2, 0, 2);
        scaler->apply(name, 13, QFont::Normal, FontDesign::monospaced);
        lines->addWidget(name);
    }
    stack->addLayout(lines);
    return section;
}

}  // namespace

DoneStageView::DoneStageView(const ImportViewModel& vm, TextScaler* scaler, QWidget* parent)
    : ImportStageFrame(QStringLiteral("Import — Done"), scaler, parent) {
    setObjectName(QStringLiteral("doneStage"));
    connect(header(), &WizardHeaderBar::backRequested, this, &DoneStageView::dismissRequested);

    auto* scroll = new QScrollArea(this);
    // The page follows the viewport's width, which is what makes the wrapping labels wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar's place always taken, opening the details cannot narrow the page and wrap the
    // text anew.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content wraps to its width; wrapped labels would otherwise make the area offer a sideways scroll.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    view_style::fillBackground(page, style::canvas());
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 32, 32, 32);
    auto* content = new QWidget(page);
    content->setMaximumWidth(600);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* counts = new QVBoxLayout;
    counts->setSpacing(10);
    // The four arguments are plain ints, so a swapped pair would still compile and show numbers
    // under the wrong labels. The skipped count already joins the rows left out at the start with
    // those the run left out.
    for (const auto& row : import_texts::countRows(vm.succeededCount(), vm.sidecarsImportedCount(),
                                                   vm.skippedCount(), vm.failedCount()))
        counts->addWidget(countRow(row, scaler, content));
    stack->addLayout(counts);

    // An empty text means there is nothing to tell, and no label or gap is added.
    if (const std::string refused = import_texts::refusedSidecarsText(vm.refusedSidecars()); !refused.empty()) {
        auto* line = new QLabel(QString::fromStdString(refused), content);
        line->setObjectName(QStringLiteral("refusedSidecars"));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        scaler->apply(line, 13);
        view_style::setTextColor(line, view_style::secondaryText());
        stack->addWidget(line);
    }

    if (!vm.failures().empty()) {
        auto* details = new QToolButton(content);
        details->setObjectName(QStringLiteral("showDetails"));
        details->setText(QStringLiteral("Show details"));
        details->setCheckable(true);
        details->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        details->setArrowType(Qt::RightArrow);
        details->setAutoRaise(true);
        scaler->apply(details, 13);
        view_style::setTextColor(details, view_style::secondaryText());
        stack->addWidget(details);
        QWidget* list = failureList(vm.failures(), scaler, content);
        // Hidden list, right arrow and unchecked button must agree at the start, since toggled
        // fires only on a later change.
        list->setVisible(false);
        stack->addWidget(list);
        // The list is the connection's context, so the captured pointers are not used after it is
        // gone; the button is the sender itself.
        connect(details, &QToolButton::toggled, list, [details, list](bool open) {
            details->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            list->setVisible(open);
        });
    }
    if (!vm.unreadableFiles().empty()) stack->addWidget(unreadableSection(vm.unreadableFiles(), scaler, content));
    stack->addStretch();
    centre->addStretch();
    // The content takes the width up to its maximum of 600, and the stretches share the rest. A
    // page 1000 wide leaves 936 inside the margins, so 168 on each side; at 500 the content gets
    // 436 and the stretches nothing.
    centre->addWidget(content, 1, Qt::AlignTop);
    centre->addStretch();
    // Set only once the page has its layout, as QScrollArea requires for the page to show. The
    // scroll area now owns the page.
    scroll->setWidget(page);
    setBody(scroll);

    auto* more = new QPushButton(QStringLiteral("Import more footage"), this);
    more->setObjectName(QStringLiteral("importMore"));
    // In a dialog, an auto-default button becomes the default one when focused; this one stays out
    // of that.
    more->setAutoDefault(false);
    scaler->apply(more, 13);
    connect(more, &QPushButton::clicked, this, &DoneStageView::importMoreRequested);
    auto* done = new QPushButton(QStringLiteral("Done — Review"), this);
    done->setObjectName(QStringLiteral("doneReview"));
    view_style::styleAccentButton(done, true);
    scaler->apply(done, 13);
    connect(done, &QPushButton::clicked, this, &DoneStageView::reviewRequested);
    footer()->addWidget(more);
    footer()->addStretch();
    footer()->addWidget(done);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut. They
    // work only while focus is within this view, and go through click(), so a disabled button
    // would ignore them too.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, done, &QPushButton::click);
    }
}

}  // namespace dorvik
