#include "app/views/ProjectSetupView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QTimeZone>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace dorvik {
namespace {

QVBoxLayout* fieldGroup(const QString& title, bool required, TextScaler* scaler, QWidget* parent) {
    auto* group = new QVBoxLayout;
    group->setSpacing(6);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(4);
    auto* label = new QLabel(title, parent);
    scaler->apply(label, 13, QFont::Medium);
    view_style::setTextColor(label, view_style::secondaryText());
    labelRow->addWidget(label);
    if (required) {
        auto* star = new QLabel(QStringLiteral("*"), parent);
        scaler->apply(star, 13, QFont::Medium);
        view_style::setTextColor(star, dorvik::style::appAccentColor());
        labelRow->addWidget(star);
    }
    labelRow->addStretch();
    group->addLayout(labelRow);
    return group;
}

QLineEdit* textField(const QString& placeholder, TextScaler* scaler, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    scaler->apply(field, 13);
    view_style::setLook(field, view_style::Look::textField);
    return field;
}

}  // namespace

ProjectSetupView::ProjectSetupView(TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("projectSetupView"));
    view_style::fillBackground(this, style::canvas());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: Back, the centred title, and a clear 60-point balance for the Back button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 6, 16, 6);
    auto* back = new QPushButton(symbols::icon(QStringLiteral("chevron.left")), QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    back->setAutoDefault(false);
    back->setCursor(Qt::PointingHandCursor);
    view_style::setLook(back, view_style::Look::backButton);
    scaler->apply(back, 13);
    connect(back, &QPushButton::clicked, this, &ProjectSetupView::dismissRequested);
    header->addWidget(back);
    header->addStretch();
    auto* title = new QLabel(QStringLiteral("New Project"), this);
    scaler->apply(title, 15, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch();
    header->addSpacing(60);
    column->addLayout(header);
    column->addWidget(view_style::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 14, 32, 20);
    auto* fieldsHolder = new QWidget(page);
    fieldsHolder->setMaximumWidth(720);
    auto* fields = new QVBoxLayout(fieldsHolder);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(16);

    QVBoxLayout* nameGroup = fieldGroup(QStringLiteral("Project name"), true, scaler, fieldsHolder);
    name_ = textField(QStringLiteral("MyShoot"), scaler, fieldsHolder);
    name_->setObjectName(QStringLiteral("projectName"));
    // The form opens with the name field focused, so typing and Enter work at once.
    setFocusProxy(name_);
    nameGroup->addWidget(name_);
    fields->addLayout(nameGroup);

    QVBoxLayout* dateGroup = fieldGroup(QStringLiteral("Shoot date"), false, scaler, fieldsHolder);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    includeDate_ = new QuivaneCheckbox(QStringLiteral("Include"), scaler, fieldsHolder);
    includeDate_->setObjectName(QStringLiteral("includeShootDate"));
    scaler->apply(includeDate_, 13);
    dateRow->addWidget(includeDate_);
    date_ = new QDateEdit(form_.shootDate.toLocalTime().date(), fieldsHolder);
    date_->setObjectName(QStringLiteral("shootDate"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    scaler->apply(date_, 13);
    date_->setVisible(false);
    dateRow->addWidget(date_);
    dateRow->addStretch();
    dateGroup->addLayout(dateRow);
    fields->addLayout(dateGroup);

    QVBoxLayout* clientGroup = fieldGroup(QStringLiteral("Client or series"), false, scaler, fieldsHolder);
    auto* client = textField(QStringLiteral("Optional"), scaler, fieldsHolder);
    client->setObjectName(QStringLiteral("clientOrSeries"));
    clientGroup->addWidget(client);
    fields->addLayout(clientGroup);

    QVBoxLayout* locationGroup = fieldGroup(QStringLiteral("Location"), false, scaler, fieldsHolder);
    auto* location = textField(QStringLiteral("Optional"), scaler, fieldsHolder);
    location->setObjectName(QStringLiteral("location"));
    locationGroup->addWidget(location);
    fields->addLayout(locationGroup);

    QVBoxLayout* notesGroup = fieldGroup(QStringLiteral("Notes"), false, scaler, fieldsHolder);
    auto* notes = new QPlainTextEdit(fieldsHolder);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setMinimumHeight(96);
    notes->setFixedHeight(96);
    scaler->apply(notes, 14);
    view_style::setLook(notes, view_style::Look::notesField);
    notesGroup->addWidget(notes);
    fields->addLayout(notesGroup);

    auto* rule = new QVBoxLayout;
    rule->setContentsMargins(0, 4, 0, 4);
    rule->addWidget(view_style::divider(fieldsHolder));
    fields->addLayout(rule);

    QVBoxLayout* layoutGroup = fieldGroup(QStringLiteral("File layout"), false, scaler, fieldsHolder);
    folder_ = new QuivaneCheckbox(QStringLiteral("Create project folder"), scaler, fieldsHolder);
    folder_->setObjectName(QStringLiteral("createProjectFolder"));
    folder_->setToolTip(QStringLiteral("Wraps the .qvdorvik file in a folder named after the project. Recommended."));
    folder_->setChecked(true);
    scaler->apply(folder_, 13);
    layoutGroup->addWidget(folder_, 0, Qt::AlignLeft);
    preview_ = new QLabel(fieldsHolder);
    preview_->setObjectName(QStringLiteral("layoutPreview"));
    preview_->setContentsMargins(0, 6, 0, 0);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    scaler->apply(preview_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(preview_, view_style::secondaryText());
    layoutGroup->addWidget(preview_);
    fields->addLayout(layoutGroup);
    fields->addStretch();

    centre->addStretch();
    centre->addWidget(fieldsHolder, 1, Qt::AlignTop);
    centre->addStretch();
    scroll->setWidget(page);
    column->addWidget(scroll, 1);
    column->addWidget(view_style::divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setFixedWidth(80);
    progress_->setTextVisible(false);
    progress_->setVisible(false);
    footer->addWidget(progress_);
    footer->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    scaler->apply(cancel, 13);
    view_style::styleBorderedButton(cancel);
    connect(cancel, &QPushButton::clicked, this, &ProjectSetupView::dismissRequested);
    footer->addWidget(cancel);
    create_ = new QPushButton(QStringLiteral("Create project"), this);
    create_->setObjectName(QStringLiteral("createProject"));
    create_->setAutoDefault(false);
    scaler->apply(create_, 13);
    view_style::styleAccentButton(create_, true);
    connect(create_, &QPushButton::clicked, this, &ProjectSetupView::createRequested);
    footer->addWidget(create_);
    column->addLayout(footer);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ProjectSetupView::dismissRequested);
    formKeys_.push_back(escape);
    // Enter anywhere in the form creates, but only while creating is allowed.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* ret = new QShortcut(QKeySequence(key), this);
        ret->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ret, &QShortcut::activated, this, [this] {
            if (form_.canCreate()) emit createRequested();
        });
        formKeys_.push_back(ret);
    }
    // The date picker's calendar is a popup inside the form: while it is open, Esc and Enter are its
    // own (close it, pick the day) and must not cancel or submit the form.
    if (QWidget* calendar = date_->calendarWidget()) calendar->window()->installEventFilter(this);

    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.projectName = text;
        refresh();
    });
    connect(includeDate_, &QAbstractButton::toggled, this, [this](bool on) {
        form_.includeShootDate = on;
        date_->setVisible(on);
    });
    connect(date_, &QDateEdit::dateChanged, this, [this](QDate date) {
        // The picker changes the day; the time of day of the form's instant stays.
        const QDateTime local = form_.shootDate.toLocalTime();
        form_.shootDate = QDateTime(date, local.time(), local.timeZone());
    });
    connect(client, &QLineEdit::textChanged, this, [this](const QString& t) { form_.clientOrSeries = t; });
    connect(location, &QLineEdit::textChanged, this, [this](const QString& t) { form_.location = t; });
    connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] { form_.notes = notes->toPlainText(); });
    connect(folder_, &QAbstractButton::toggled, this, [this](bool on) {
        form_.createProjectFolder = on;
        refresh();
    });
    refresh();
}

bool ProjectSetupView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        for (QShortcut* key : formKeys_) key->setEnabled(event->type() == QEvent::Hide);
    return QWidget::eventFilter(watched, event);
}

void ProjectSetupView::setCreating(bool creating) {
    form_.isCreating = creating;
    refresh();
}

void ProjectSetupView::refresh() {
    preview_->setText(form_.layoutPreview());
    create_->setEnabled(form_.canCreate());
    progress_->setVisible(form_.isCreating);
}

}  // namespace dorvik
