#include "app/views/HomeView.h"

#include "app/Styling.h"
#include "app/HomeTexts.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

QLabel* label(const QString& text, TextScaler* scaler, double size, QFont::Weight weight, QWidget* parent,
              FontDesign design = FontDesign::default_) {
    auto* l = new QLabel(text, parent);
    scaler->apply(l, size, weight, design);
    return l;
}

// One recent project: a click anywhere but on the remove button opens it.
class RecentRow : public QWidget {
public:
    RecentRow(const RecentProjectRow& row, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recentRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(24, 12, 24, 12);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        name_ = label(row.name, scaler, 15, QFont::Medium, this);
        name_->setObjectName(QStringLiteral("recentName"));
        top->addWidget(name_);
        QLabel* count = label(home_text::videoCount(row.videoCount), scaler, 13, QFont::Normal, this);
        view_style::setTextColor(count, view_style::secondaryText());
        top->addWidget(count);
        top->addStretch();
        texts->addLayout(top);
        path_ = label(row.filePath, scaler, 12, QFont::Normal, this, FontDesign::monospaced);
        view_style::setTextColor(path_, view_style::secondaryText());
        texts->addWidget(path_);
        fullName_ = row.name;
        fullPath_ = row.filePath;
        line->addLayout(texts, 1);
        QLabel* when = label(home_text::relativeTime(row.lastOpenedAt, QDateTime::currentDateTimeUtc()), scaler, 13,
                             QFont::Normal, this);
        view_style::setTextColor(when, view_style::secondaryText());
        line->addWidget(when);
        remove_ = view_style::symbolButton(QStringLiteral("xmark"), 12,
                                          QStringLiteral("Remove from recents (file on disk is untouched)"), this);
        remove_->setObjectName(QStringLiteral("removeRecent"));
        remove_->setFixedSize(22, 22);
        view_style::setLook(remove_, view_style::Look::roundSymbolButton);
        // Kept in the layout while hidden so the row does not shift under the pointer.
        QSizePolicy keep = remove_->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        remove_->setSizePolicy(keep);
        line->addWidget(remove_);
        setHovering(false);
    }
    QToolButton* removeButton() const { return remove_; }
    std::function<void()> onOpen;

protected:
    void enterEvent(QEnterEvent*) override { setHovering(true); }
    void leaveEvent(QEvent*) override { setHovering(false); }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        elide();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onOpen) onOpen();
    }
    void paintEvent(QPaintEvent*) override {
        if (hovering_) QPainter(this).fillRect(rect(), style::veil(10));
    }

private:
    void setHovering(bool on) {
        hovering_ = on;
        remove_->setVisible(on);
        update();
    }
    // Name and path stay on one line, shortened in the middle.
    void elide() {
        const int room = std::max(80, width() / 2);
        name_->setText(QFontMetrics(name_->font()).elidedText(fullName_, Qt::ElideMiddle, room));
        path_->setText(QFontMetrics(path_->font()).elidedText(fullPath_, Qt::ElideMiddle, room));
    }

    QLabel* name_;
    QLabel* path_;
    QString fullName_, fullPath_;
    QToolButton* remove_;
    bool hovering_ = false;
};

}  // namespace

HomeView::HomeView(TextScaler* scaler, const std::optional<QString>& version, QWidget* parent)
    : QWidget(parent), scaler_(scaler) {
    setObjectName(QStringLiteral("homeView"));
    view_style::fillBackground(this, style::canvas());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(40, 40, 40, 40);
    header->setSpacing(14);
    header->addWidget(label(QStringLiteral("Quivane Dorvik"), scaler, 36, QFont::DemiBold, this), 0, Qt::AlignHCenter);
    QLabel* versionLine = label(home_text::versionLine(version), scaler, 13, QFont::Normal, this);
    versionLine->setObjectName(QStringLiteral("versionLine"));
    view_style::setTextColor(versionLine, view_style::secondaryText());
    header->addWidget(versionLine, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch();
    auto addButton = [&](const QString& text, const char* name, const QString& tip, bool accent) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        scaler->apply(b, 14, QFont::Medium);
        if (accent)
            view_style::styleAccentButton(b, true);
        else
            view_style::styleBorderedButton(b);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* create = addButton(QStringLiteral("New Project"), "newProject", {}, true);
    create->setIcon(symbols::icon(QStringLiteral("plus")));
    connect(create, &QPushButton::clicked, this, &HomeView::newProjectRequested);
    connect(addButton(QStringLiteral("Open Project…"), "openProject", {}, false), &QPushButton::clicked, this,
            &HomeView::openProjectRequested);
    connect(addButton(QStringLiteral("Import from Sello…"), "importSello",
                      QStringLiteral("Import a triage file (.qvsello.json) exported by Quivane Sello"), false),
            &QPushButton::clicked, this, &HomeView::importSelloRequested);
    sampleButton_ = addButton(QStringLiteral("Open Sample Project"), "openSample",
                              QStringLiteral("Open a small demo project to explore every tab without your own footage"),
                              false);
    connect(sampleButton_, &QPushButton::clicked, this, &HomeView::openSampleRequested);
    buttons->addStretch();
    header->addLayout(buttons);

    QPushButton* tour = view_style::quietTextButton(QStringLiteral("Take a tour"), this);
    tour->setObjectName(QStringLiteral("takeTour"));
    scaler->apply(tour, 13);
    connect(tour, &QPushButton::clicked, this, &HomeView::tourRequested);
    header->addWidget(tour, 0, Qt::AlignHCenter);
    column->addLayout(header);
    column->addWidget(view_style::divider(this));

    content_ = new QStackedLayout;
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    QLabel* none = label(QStringLiteral("No recent projects"), scaler, 15, QFont::Normal, empty);
    view_style::setTextColor(none, view_style::secondaryText());
    emptyColumn->addWidget(none, 0, Qt::AlignHCenter);
    QLabel* hint = label(QStringLiteral("Click New Project to start, or Open Project… to load an existing one."), scaler,
                         13, QFont::Normal, empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    view_style::setTextColor(hint, view_style::secondaryText());
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch();
    content_->addWidget(empty);

    auto* list = new QWidget(this);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    QLabel* heading = label(QStringLiteral("Recent Projects"), scaler, 13, QFont::Medium, list);
    view_style::setTextColor(heading, view_style::secondaryText());
    // The margins sit in the layout: the style sheet's polish may reset a label's own contents margins.
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(24, 16, 24, 8);
    headingRow->addWidget(heading);
    listColumn->addLayout(headingRow);
    auto* scroll = new QScrollArea(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listHolder_ = new QWidget(scroll);
    listHolder_->setObjectName(QStringLiteral("recentList"));
    // The scroll area fills its own ground, from the palette it was polished with (the window's grey):
    // the list lies on the screen's black like the rest of it.
    view_style::fillBackground(scroll->viewport(), style::canvas());
    view_style::fillBackground(listHolder_, style::canvas());
    listLayout_ = new QVBoxLayout(listHolder_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    listLayout_->addStretch();
    scroll->setWidget(listHolder_);
    listColumn->addWidget(scroll, 1);
    content_->addWidget(list);
    column->addLayout(content_, 1);
}

void HomeView::setShowSampleButton(bool show) { sampleButton_->setVisible(show); }

void HomeView::setRecentProjects(const std::vector<RecentProjectRow>& rows) {
    while (listLayout_->count() > 1) {
        QLayoutItem* item = listLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const RecentProjectRow& row : rows) {
        auto* widget = new RecentRow(row, scaler_, listHolder_);
        const QString path = row.filePath;
        widget->onOpen = [this, path] { emit openRecentRequested(path); };
        connect(widget->removeButton(), &QToolButton::clicked, this, [this, path] { emit removeRecentRequested(path); });
        listLayout_->insertWidget(at++, widget);
        listLayout_->insertWidget(at++, view_style::divider(listHolder_, 0.3));
    }
    content_->setCurrentIndex(rows.empty() ? 0 : 1);
}

}  // namespace dorvik
