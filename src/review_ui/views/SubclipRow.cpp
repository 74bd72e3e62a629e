/*
 * Shows one subclip and turns clicks on it into store edits. setSubclip() copies in the clip and
 * the subclip, and refresh() sets the controls from those copies. The buttons read the copies at
 * click time but don't change them, so a new state appears when the owner calls setSubclip()
 * again. Title, range and thumbnail have no click signal of their own and go through
 * eventFilter(). Renaming is a separate state: beginLabelEdit() opens the field, and commitLabel()
 * or cancelLabelEdit() closes it.
 */
#include "review_ui/views/SubclipRow.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/SubclipListModel.h"
#include "review_ui/SubclipText.h"
#include "review/SubclipThumbnailLoader.h"
#include "store/ProjectStore.h"
#include "store/SubclipEdits.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {

// A one-line label shortened in the middle when it does not fit.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain QLabel asks for the full width of its text as its minimum. With 0 the layout may
    // squeeze a long title instead of pushing the stars and buttons out of the row.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Shortens at paint time for the width it has now, so text() keeps the full title and a wider
    // row shows more of it again. It must measure with the font it draws with, or the cut would
    // miss the edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const QFontMetricsF metrics(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   text_fit::elide(text(), contentsRect().width(), Qt::ElideMiddle,
                                   [&metrics](const QString& s) { return metrics.horizontalAdvance(s); }));
    }
};

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QToolButton* plainSymbolButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    view_style::setLook(b, view_style::Look::plainSymbolButton);
    return b;
}

}  // namespace

// The 64 × 36 thumbnail: the subclip's own image fitted with its aspect ratio, the parent's after a wait, or a
// faint fill. Loads while shown; a new primary file (another path, or the same path written again) starts a new
// load and keeps the old image until then.
class SubclipRow::Thumbnail : public QWidget {
public:
    Thumbnail(std::shared_ptr<DebounceClock> clock, QWidget* parent)
        : QWidget(parent), loader_(SubclipThumbnailLoader::listSchedule(), std::move(clock)) {
        setFixedSize(64, 36);
        setCursor(Qt::PointingHandCursor);
        connect(&loader_, &SubclipThumbnailLoader::imageReady, this, [this](const QImage& image) {
            image_ = image;
            update();
        });
    }
    // Only a change of the primary starts a load; a new fallback alone is stored for the next
    // start. While hidden nothing is started, since showEvent() loads from whatever location is
    // stored by then.
    void setLocation(const subclip_thumbnail::Location& location) {
        // The same path holding another file (a thumbnail written again) is a new picture too.
        const bool primaryChanged =
            location.primary != location_.primary || location.primaryFile != location_.primaryFile;
        location_ = location;
        if (primaryChanged && isVisible()) restart();
    }
    const QImage& image() const { return image_; }
    bool isLoading() const { return loader_.isRunning(); }

protected:
    void showEvent(QShowEvent*) override { restart(); }
    void hideEvent(QHideEvent*) override { loader_.cancel(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 3, 3);
        // Set before the two drawing paths part, so the plain fill and the image both get rounded
        // corners.
        p.setClipPath(clip);
        if (image_.isNull()) {
            p.fillRect(rect(), style::veil(qRound(0.06 * 255)));
            return;
        }
        // Fits the image inside 64 × 36 and centres it. A 1080 × 1920 image becomes 20.25 × 36 and
        // starts at x = (64 - 20.25) / 2 = 21.875; a 1920 × 1080 one fills the box.
        const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, image_);
    }

private:
    void restart() { loader_.start(location_.primary, location_.fallback); }

    SubclipThumbnailLoader loader_;
    subclip_thumbnail::Location location_;
    QImage image_;
};

// Builds the controls once; their content comes with setSubclip(). The store is held by reference
// and must outlive the row, while the clock is only passed on to the thumbnail.
SubclipRow::SubclipRow(ProjectStore& store, std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), store_(store), scaler_(scaler) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    thumbnail_ = new Thumbnail(std::move(clock), this);
    thumbnail_->setObjectName(QStringLiteral("subclipThumbnail"));
    thumbnail_->installEventFilter(this);
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    title_ = new MiddleElidedLabel(this);
    title_->setObjectName(QStringLiteral("subclipTitle"));
    title_->setCursor(Qt::IBeamCursor);
    title_->installEventFilter(this);
    scaler_->apply(title_, 12, QFont::Medium);
    labelField_ = new QLineEdit(this);
    labelField_->setObjectName(QStringLiteral("subclipLabelField"));
    labelField_->setFrame(false);
    view_style::setLook(labelField_, view_style::Look::plainField);
    scaler_->apply(labelField_, 12, QFont::Medium);
    labelField_->installEventFilter(this);
    // Title and field share a place in the column and only one shows at a time; setEditing() swaps
    // them.
    labelField_->hide();
    // Uses returnPressed and not editingFinished, which also fires when the field loses focus and
    // would commit the draft on a click elsewhere.
    connect(labelField_, &QLineEdit::returnPressed, this, &SubclipRow::commitLabel);
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("subclipRange"));
    range_->setCursor(Qt::PointingHandCursor);
    range_->installEventFilter(this);
    scaler_->apply(range_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(range_, view_style::secondaryText());
    lines->addWidget(title_);
    lines->addWidget(labelField_);
    lines->addWidget(range_);
    row->addLayout(lines, 1);
    row->addSpacing(4);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(4);
    auto* stars = new QHBoxLayout;
    stars->setSpacing(1);
    for (int n = 1; n <= 5; ++n) {
        QToolButton* star = plainSymbolButton(this);
        star->setObjectName(QStringLiteral("subclipStar%1").arg(n));
        star->setIconSize(QSize(9, 9));
        star->setAccessibleName(QStringLiteral("%1 star").arg(n));
        // n is fixed for each button, but the ids and the rating are read when the click comes, so
        // the edit starts from the subclip last passed in.
        connect(star, &QToolButton::clicked, this, [this, n] {
            store_.apply(subclip_edits::setSubclipRating(videoId_, subclip_.id,
                                                         subclip_list::ratingAfterStar(subclip_.rating, n)));
        });
        stars->addWidget(star);
        stars_[static_cast<std::size_t>(n - 1)] = star;
    }
    controls->addLayout(stars);

    favorite_ = plainSymbolButton(this);
    favorite_->setObjectName(QStringLiteral("subclipFavorite"));
    favorite_->setIconSize(QSize(12, 12));
    favorite_->setToolTip(QString::fromUtf8(subclip_list::kFavoriteToolTip));
    connect(favorite_, &QToolButton::clicked, this,
            [this] { store_.apply(subclip_edits::toggleSubclipFavorite(videoId_, subclip_.id)); });
    controls->addWidget(favorite_);

    exportMark_ = new QPushButton(QString::fromUtf8(subclip_list::kExportMark), this);
    exportMark_->setObjectName(QStringLiteral("subclipExportMark"));
    exportMark_->setFixedSize(20, 20);
    exportMark_->setCursor(Qt::PointingHandCursor);
    exportMark_->setToolTip(QString::fromUtf8(subclip_list::kExportToolTip));
    exportMark_->setFont(scaler_->font(12, QFont::Bold, FontDesign::monospaced));
    connect(exportMark_, &QPushButton::clicked, this,
            [this] { store_.apply(subclip_edits::toggleSubclipSelected(videoId_, subclip_.id)); });
    controls->addWidget(exportMark_);

    delete_ = plainSymbolButton(this);
    delete_->setObjectName(QStringLiteral("subclipDelete"));
    delete_->setIcon(symbols::icon(QStringLiteral("trash"), view_style::secondaryText()));
    delete_->setIconSize(QSize(12, 12));
    delete_->setToolTip(QString::fromUtf8(subclip_list::kDeleteToolTip));
    // Deletes at once: the deletion is one undoable store edit.
    connect(delete_, &QToolButton::clicked, this,
            [this] { store_.apply(subclip_edits::deleteSubclip(videoId_, subclip_.id)); });
    controls->addWidget(delete_);
    row->addLayout(controls);

    // The location is worked out from the project as well as the subclip, so a project change may
    // move the thumbnail even when this row is not handed a new subclip.
    connect(&store_, &ProjectStore::projectChanged, this, &SubclipRow::refreshThumbnail);
}

SubclipRow::~SubclipRow() = default;

void SubclipRow::setSubclip(const VideoItem& video, const Subclip& subclip, bool isActive) {
    videoId_ = video.id;
    video_ = video;
    subclip_ = subclip;
    isActive_ = isActive;
    refresh();
}

// Leaves the text of labelField_ alone, so a label being typed survives a store change; only the
// placeholder follows the subclip.
void SubclipRow::refresh() {
    const bool labelled = subclip_text::hasLabel(subclip_);
    title_->setText(QString::fromStdString(subclip_text::title(subclip_)));
    view_style::setTextColor(title_, labelled ? view_style::primaryText() : view_style::secondaryText());
    labelField_->setPlaceholderText(QString::fromStdString(subclip_list::placeholder(subclip_)));
    range_->setText(QString::fromStdString(subclip_text::range(subclip_.inSeconds, subclip_.outSeconds)));

    const QColor accent = style::appAccentColor();
    const QColor unlit =
        withOpacity(view_style::secondaryText(), subclip_list::unlitStarOpacity(view_style::increasedContrast()));
    for (int n = 1; n <= 5; ++n) {
        const bool lit = subclip_list::starLit(n, subclip_.rating);
        stars_[static_cast<std::size_t>(n - 1)]->setIcon(
            symbols::icon(lit ? QStringLiteral("star.fill") : QStringLiteral("star"), lit ? accent : unlit));
    }
    favorite_->setIcon(subclip_.favorite ? symbols::icon(QStringLiteral("heart.fill"), accent)
                                         : symbols::icon(QStringLiteral("heart"), view_style::secondaryText()));
    favorite_->setAccessibleName(subclip_.favorite ? QStringLiteral("Favorite") : QStringLiteral("Not favorite"));
    view_style::styleExportMark(exportMark_, subclip_.selectedForExport);
    refreshThumbnail();
    update();
}

void SubclipRow::refreshThumbnail() {
    // Before the first setSubclip() there is no clip to look up.
    if (videoId_.empty()) return;
    // May run on each project change without restarting the load: setLocation() compares with the
    // last location and reloads only for a different primary file.
    thumbnail_->setLocation(subclip_thumbnail::locate(store_.project(), video_, subclip_, files_));
}

// Starts from the stored label, or from an empty field when there is none. The shown title won't
// do, as it is set for an unlabelled subclip too.
void SubclipRow::beginLabelEdit() {
    labelField_->setText(QString::fromStdString(subclip_.label.value_or(std::string())));
    setEditing(true);
}

void SubclipRow::commitLabel() {
    const std::optional<std::string> label = subclip_list::committedLabel(labelField_->text().toStdString());
    // The row may be rebuilt by the store's change: leave editing first.
    setEditing(false);
    store_.apply(subclip_edits::renameSubclip(videoId_, subclip_.id, label));
}

void SubclipRow::cancelLabelEdit() {
    labelField_->setText(QString::fromStdString(subclip_.label.value_or(std::string())));
    setEditing(false);
}

// Flag, title and field change together here, so isEditingLabel() agrees with what is shown. The
// field is made visible before it is asked to take the focus.
void SubclipRow::setEditing(bool editing) {
    isEditingLabel_ = editing;
    title_->setVisible(!editing);
    labelField_->setVisible(editing);
    if (editing) labelField_->setFocus(Qt::OtherFocusReason);
}

void SubclipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The active row gets the accent at 16 % of its alpha, the others a veil of qRound(7.65) = 8.
    p.setBrush(isActive_ ? withOpacity(style::appAccentColor(), 0.16) : style::veil(qRound(0.03 * 255)));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

// Gives plain widgets a click. The event type is tested before each static_cast, because the cast
// is only valid for that kind of event. Returning true ends the event here; the rest, Return in
// the field included, goes on to the watched widget.
bool SubclipRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == thumbnail_ || watched == range_) {
            emit selected();
            return true;
        }
        if (watched == title_) {
            beginLabelEdit();
            return true;
        }
    }
    // Taken before the field sees it, so this key press is not passed on to the field's parents as
    // well.
    if (watched == labelField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelLabelEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace dorvik
