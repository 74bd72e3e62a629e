/*
 * Lays out, paints and hit-tests the rows of a subclip list. geometry() is the one source of
 * rectangles: sizeHint, paint, editorEvent and helpEvent all call it, so a row's height, its
 * drawing and its clickable areas agree. Painting also starts the thumbnail loads through
 * ensureLoad(), so a row that is never drawn loads nothing. An arriving image changes what image()
 * returns, and with it the frame that geometry() computes, which is why the view is then asked for
 * a new layout. Clicks leave as signals, and the model is not changed here.
 */
#include "review_ui/views/SidebarSubclipRowDelegate.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review/ThumbnailCache.h"
#include "review_ui/SubclipText.h"
#include "review/SubclipThumbnailLoader.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>

namespace dorvik {

namespace row = sidebar_subclip_row;

namespace {

constexpr double kPadding = 10, kVerticalPadding = 6, kSpacing = 8, kLineSpacing = 3, kMarkSpacing = 5;
constexpr double kDeleteSide = 13, kDeleteTrailing = 4, kMarkSide = 12, kExportTile = 15;
// A range of the usual length (below 100 minutes), by which every row decides how to hold its range.
const std::string& typicalRange() {
    // Built once, since the text is measured each time a row is sized, painted or hit-tested.
    static const std::string range = subclip_text::range(0, 0);
    return range;
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has: 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

row::Entry entryOf(const QModelIndex& index) {
    // An index without an entry under this role yields a default-constructed one. The result is a
    // copy, so it stays usable even if the model changes meanwhile.
    return index.data(SidebarSubclipRowDelegate::EntryRole).value<row::Entry>();
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The loading state of one subclip, kept in loads_ under its id. The loader's callbacks hold a
// plain pointer to it, so it must stay at one address; the unique_ptr in the map sees to that.
struct SidebarSubclipRowDelegate::Load {
    std::optional<std::filesystem::path> primary, fallback;
    std::optional<FileIdentity> primaryFile;  // what the primary path held when the load started
    std::unique_ptr<SubclipThumbnailLoader> loader;
    QPersistentModelIndex index;  // the row last drawn for this subclip
    QImage image;  // what this load has shown; dropped when it ends, the cache keeps it
};

// The cache is held by reference and the scaler by plain pointer, so both must outlive the
// delegate, and the scaler must not be null: geometry() uses it without a check.
SidebarSubclipRowDelegate::SidebarSubclipRowDelegate(ThumbnailCache& cache, std::shared_ptr<DebounceClock> clock,
                                                     TextScaler* scaler, ConfirmDelete confirm, QObject* parent)
    : QStyledItemDelegate(parent), cache_(cache), clock_(std::move(clock)), scaler_(scaler),
      confirm_(std::move(confirm)) {}

// Defined here because destroying loads_ needs the complete Load, which the header only declares.
SidebarSubclipRowDelegate::~SidebarSubclipRowDelegate() = default;

// The returned function blocks in exec() while events go on being handled, so the model may change
// before it returns. Closing the box or pressing Escape counts as Cancel and gives false. The
// parent is captured as a plain pointer and must still exist when the question is asked.
SidebarSubclipRowDelegate::ConfirmDelete SidebarSubclipRowDelegate::alert(QWidget* parent) {
    return [parent](const row::Entry& entry) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setText(QString::fromUtf8(row::kDeleteMessage));
        box.setInformativeText(qs(row::deleteInformativeText(entry.title)));
        QPushButton* remove = box.addButton(QString::fromUtf8(row::kDeleteButton), QMessageBox::AcceptRole);
        box.addButton(QString::fromUtf8(row::kCancelButton), QMessageBox::RejectRole);
        box.setDefaultButton(remove);
        box.exec();
        return box.clickedButton() == remove;
    };
}

// Asks the load first, then the cache for the primary file, then for the fallback. A null image
// means there is nothing to show yet, and paint() draws the placeholder.
QImage SidebarSubclipRowDelegate::image(const row::Entry& entry) const {
    auto found = loads_.find(entry.subclipId);
    if (found != loads_.end() && !found->second->image.isNull()) return found->second->image;
    for (const auto* file : {&entry.thumbnail.primary, &entry.thumbnail.fallback})
        if (*file)
            if (QImage held = cache_.cached(**file); !held.isNull()) return held;
    return {};
}

void SidebarSubclipRowDelegate::ensureLoad(const row::Entry& entry, const QModelIndex& index) const {
    // The first sight of a subclip inserts a null pointer here. Until it is filled below, image()
    // must not be called for this entry, since it would find the null pointer and dereference it.
    std::unique_ptr<Load>& load = loads_[entry.subclipId];
    // Renewed on every draw, even when nothing is loaded again, so that a finished image reports
    // to the place where the row is now.
    if (load) load->index = index;
    // A thumbnail written again at the same path (a new in point, another rotation) is loaded again.
    if (load && load->primary == entry.thumbnail.primary && load->primaryFile == entry.thumbnail.primaryFile) return;
    // Testing load first keeps image() away from the null pointer of a new entry. The answer has
    // to be taken before start(), which is told whether the row already shows a picture; a first
    // load passes false.
    const bool showing = load && !image(entry).isNull();
    if (!load) {
        load = std::make_unique<Load>();
        // Each read goes through the cache, which holds what decoded and forgets a file that no longer does.
        ThumbnailCache* cache = &cache_;
        // Captures the cache and not the delegate, so reading a file touches none of the
        // delegate's own state.
        auto read = [cache](std::filesystem::path file) { return cache->load(std::move(file)); };
        load->loader =
            std::make_unique<SubclipThumbnailLoader>(SubclipThumbnailLoader::sidebarSchedule(), clock_, std::move(read));
        Load* raw = load.get();
        // Painting is const, but the callbacks emit signals, which are not, so the constness is
        // cast away for them.
        auto* self = const_cast<SidebarSubclipRowDelegate*>(this);
        connect(raw->loader.get(), &SubclipThumbnailLoader::imageReady, self,
                [self, raw](const QImage& image) {
                    // A null image is ignored, so the picture shown before stays.
                    if (image.isNull()) return;
                    raw->image = image;
                    // The row may have been removed since the load started; then there is no
                    // layout to renew, but thumbnailChanged() is still sent.
                    if (raw->index.isValid()) emit self->sizeHintChanged(raw->index);
                    emit self->thumbnailChanged();
                });
        // From here on image() finds nothing in the load and turns to the cache.
        connect(raw->loader.get(), &SubclipThumbnailLoader::finished, self, [raw] { raw->image = QImage(); });
    }
    // The index and paths are stored before start(), so that a callback arriving during that call
    // would already find the right row.
    load->index = index;
    load->primary = entry.thumbnail.primary;
    load->primaryFile = entry.thumbnail.primaryFile;
    load->fallback = entry.thumbnail.fallback;
    load->loader->start(load->primary, load->fallback, showing);
}

// Works from left to right with x (connector, thumbnail, text column), then down the text column
// with y. The result depends on the hover state in the option and on the image held at this
// moment. The height of the option's rectangle matters only to the connector bar, which lets
// sizeHint() pass 0.
SidebarSubclipRowDelegate::Geometry SidebarSubclipRowDelegate::geometry(const QStyleOptionViewItem& option,
                                                                        const row::Entry& entry) const {
    const row::StyleMetrics m = row::metrics(entry.style);
    const QRectF bounds = QRectF(option.rect).adjusted(kPadding + m.extraLeadingPadding, kVerticalPadding, -kPadding,
                                                       -kVerticalPadding);
    Geometry g;
    double x = bounds.left();
    if (m.connectorBar) {
        // The bar stops 4 short of the padded area at both ends: a row 50 high leaves 38 inside
        // the padding and a bar of 30. With the height of 0 from sizeHint() the sum is negative,
        // so it is held at 0.
        g.connector = QRectF(x, bounds.top() + 4, 2, std::max(0.0, bounds.height() - 8));
        x += 2 + kSpacing;
    }
    // Every row of a list decides alike, from a range of the usual length, so that rows of one width are
    // of one height.
    const QFontMetricsF rangeMetrics(scaler_->font(12, QFont::Normal, FontDesign::monospaced));
    const auto [typicalIn, typicalOut] = row::rangeParts(typicalRange());
    // The width offered is that of thumbnail and text together, without taking off the delete
    // button, so that hovering cannot break the range onto two lines or resize the thumbnail. A
    // thumbnail side of 0 leaves the picture out and gives the text its room.
    const row::RangeFit fit =
        row::fitRange(bounds.right() - x, m.thumbnailMaxSide, kSpacing, rangeMetrics.horizontalAdvance(qs(typicalRange())),
                      std::max(rangeMetrics.horizontalAdvance(qs(typicalIn)), rangeMetrics.horizontalAdvance(qs(typicalOut))));
    g.rangeOnTwoLines = fit.twoLines;
    if (fit.thumbnailMaxSide > 0) {
        const QImage shown = image(entry);
        // Without an image the size passed is 0 by 0, and thumbnailFrame() decides what the
        // placeholder gets.
        const QSizeF frame = row::thumbnailFrame(QSizeF(shown.size()), fit.thumbnailMaxSide);
        g.thumbnail = QRectF(QPointF(x, bounds.top()), frame);
        x += frame.width() + kSpacing;
    }

    const bool deleting = entry.deletable && (option.state & QStyle::State_MouseOver);
    // Under the pointer the text column loses 13 + 4 + 8 = 25 on the right. Only widths change, so
    // the row keeps its height while hovered.
    const double right = bounds.right() - (deleting ? kDeleteSide + kDeleteTrailing + kSpacing : 0);
    if (deleting)
        g.deleteButton = QRectF(bounds.right() - kDeleteTrailing - kDeleteSide, bounds.top(), kDeleteSide, kDeleteSide);

    const double width = std::max(0.0, right - x);
    double y = bounds.top();
    // Each call takes the next line of the column and moves y past it, so the order of the calls
    // is the order on screen. A title 15 high starting at 6 ends at 21, and the next line starts
    // at 24.
    const auto line = [&](double size, QFont::Weight weight, FontDesign design) {
        const QRectF r(x, y, width, QFontMetricsF(scaler_->font(size, weight, design)).height());
        y = r.bottom() + kLineSpacing;
        return r;
    };
    g.title = line(m.titleSize, QFont::Medium, FontDesign::default_);
    if (m.parentFileNameLine) g.fileName = line(12, QFont::Normal, FontDesign::monospaced);
    g.range = line(12, QFont::Normal, FontDesign::monospaced);
    if (g.rangeOnTwoLines) {
        // line() has moved y on for one line only, so the rectangle is made taller and y is set
        // again from its new bottom. The added lineSpacing() is the same step paint() uses between
        // the two lines.
        g.range.setBottom(g.range.bottom() + rangeMetrics.lineSpacing());
        y = g.range.bottom() + kLineSpacing;
    }
    const bool anyMark = !entry.stars.empty() || entry.favorite || entry.speech || entry.exportMark;
    if (anyMark) {
        g.marks = line(12, QFont::Normal, FontDesign::default_);
        // With a small font the line would be lower than the export tile, so the tile sets the
        // least height.
        g.marks.setHeight(std::max(g.marks.height(), kExportTile));
        if (entry.speech) {
            // Must follow the same steps as x in paint(), or the glyph lands on its neighbours.
            // With stars 40 wide and a heart, it starts 40 + 5 + 12 + 5 = 62 from the left of the
            // column.
            double mx = x;
            if (!entry.stars.empty())
                mx += QFontMetricsF(scaler_->font(12)).horizontalAdvance(qs(entry.stars)) + kMarkSpacing;
            if (entry.favorite) mx += kMarkSide + kMarkSpacing;
            g.speech = QRectF(mx, g.marks.center().y() - kMarkSide / 2, kMarkSide, kMarkSide);
        }
    }
    return g;
}

void SidebarSubclipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const row::Entry entry = entryOf(index);
    // Comes before geometry(), so that an image delivered at once would already count in this
    // layout.
    ensureLoad(entry, index);
    const Geometry g = geometry(option, entry);
    const QColor accent = style::appAccentColor();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rowRect(option.rect);
    if (entry.isSelected) painter->fillRect(rowRect, withOpacity(accent, 0.18));
    if (!g.connector.isEmpty()) painter->fillRect(g.connector, withOpacity(accent, 0.35));

    // Thumbnail: the image filling its frame, overflow clipped, or the placeholder.
    if (!g.thumbnail.isEmpty()) {
        painter->save();
        QPainterPath clip;
        clip.addRoundedRect(g.thumbnail, 3, 3);
        painter->setClipPath(clip);
        const QImage shown = image(entry);
        if (!shown.isNull()) {
            // The picture covers the frame and the clip cuts what sticks out: 160 by 90 in a 40 by
            // 40 frame becomes about 71 by 40, losing some 15.6 on each side.
            const QSizeF filled = QSizeF(shown.size()).scaled(g.thumbnail.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(g.thumbnail.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
            painter->drawImage(target, shown);
        } else {
            painter->fillRect(g.thumbnail, style::veil(qRound(0.06 * 255)));
            const QRectF glyph(g.thumbnail.center() - QPointF(6, 6), QSizeF(12, 12));
            symbols::icon(QStringLiteral("scissors"), view_style::tertiaryText()).paint(painter, glyph.toRect());
        }
        painter->restore();
    }

    // Elides in the middle, so that both the start and the end of a long name stay readable. The
    // measuring font has to be the one set on the painter.
    const auto text = [&](const QRectF& r, const std::string& value, const QFont& font, const QColor& color) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetricsF metrics(font);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                          text_fit::elide(qs(value), r.width(), Qt::ElideMiddle,
                                          [&metrics](const QString& t) { return metrics.horizontalAdvance(t); }));
    };
    const row::StyleMetrics m = row::metrics(entry.style);
    text(g.title, entry.title, scaler_->font(m.titleSize, QFont::Medium),
         entry.hasLabel ? view_style::primaryText() : view_style::secondaryText());
    if (!g.fileName.isEmpty())
        text(g.fileName, entry.parentFileName, scaler_->font(12, QFont::Normal, FontDesign::monospaced),
             view_style::secondaryText());
    {
        const QFont rangeFont = scaler_->font(12, QFont::Normal, FontDesign::monospaced);
        const QFontMetricsF metrics(rangeFont);
        const auto measure = [&metrics](const QString& t) { return metrics.horizontalAdvance(t); };
        const auto [in, out] = row::rangeParts(entry.range);
        // What still does not fit (a range of 100 minutes and more in the narrowest list) ends in "…".
        const QStringList lines = g.rangeOnTwoLines ? QStringList{qs(in), qs(out)} : QStringList{qs(entry.range)};
        painter->setFont(rangeFont);
        painter->setPen(view_style::secondaryText());
        for (int i = 0; i < int(lines.size()); ++i) {
            const QRectF line(g.range.left(), g.range.top() + i * metrics.lineSpacing(), g.range.width(),
                              g.rangeOnTwoLines ? metrics.lineSpacing() : g.range.height());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                              text_fit::elide(lines[i], line.width(), Qt::ElideRight, measure));
        }
    }

    if (!g.marks.isEmpty()) {
        // x walks over the marks that are present, in the order stars, heart, speech, export tile;
        // absent ones take no room.
        double x = g.marks.left();
        const double mid = g.marks.center().y();
        if (!entry.stars.empty()) {
            const QFont font = scaler_->font(12);
            painter->setFont(font);
            painter->setPen(accent);
            const double w = QFontMetricsF(font).horizontalAdvance(qs(entry.stars));
            painter->drawText(QRectF(x, g.marks.top(), w, g.marks.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              qs(entry.stars));
            x += w + kMarkSpacing;
        }
        if (entry.favorite) {
            symbols::icon(QStringLiteral("heart.fill"), accent)
                .paint(painter, QRectF(x, mid - kMarkSide / 2, kMarkSide, kMarkSide).toRect());
            x += kMarkSide + kMarkSpacing;
        }
        if (entry.speech) {
            symbols::icon(QStringLiteral("waveform"), withOpacity(accent, 0.85)).paint(painter, g.speech.toRect());
            x += kMarkSide + kMarkSpacing;
        }
        if (entry.exportMark) {
            const QRectF tile(x, mid - kExportTile / 2, kExportTile, kExportTile);
            painter->setPen(Qt::NoPen);
            painter->setBrush(style::veil(qRound(0.12 * 255)));
            painter->drawRoundedRect(tile, 3, 3);
            painter->setFont(scaler_->font(12, QFont::Bold, FontDesign::monospaced));
            painter->setPen(view_style::primaryText());
            painter->drawText(tile, Qt::AlignCenter, QString::fromUtf8(row::kExportMark));
        }
    }

    if (!g.deleteButton.isEmpty())
        symbols::icon(QStringLiteral("xmark.circle.fill"), style::veil(qRound(0.85 * 255)))
            .paint(painter, g.deleteButton.toRect());

    if (entry.inMultiSelection) {
        QPen pen(style::rangeColor(), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Pulled in by 1 at the left and right because a pen 1.5 wide reaches 0.75 beyond its
        // line. Top and bottom stay on the row's edges, so the outlines of neighbouring selected
        // rows meet.
        painter->drawRect(rowRect.adjusted(1, 0, -1, 0));
    }
    painter->restore();
}

QSize SidebarSubclipRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const row::Entry entry = entryOf(index);
    QStyleOptionViewItem top = option;
    // With the top at 0, the bottom of the lowest part is already the height including the upper
    // padding. The width falls back to 320 when the option carries none yet.
    top.rect = QRect(0, 0, option.rect.width() > 0 ? option.rect.width() : 320, 0);
    const Geometry g = geometry(top, entry);
    const double textBottom = std::max({g.range.bottom(), g.marks.isEmpty() ? 0.0 : g.marks.bottom()});
    const double contentBottom = std::max(textBottom, g.thumbnail.bottom());
    // Rounded up so that nothing is cut off: content ending at 50.2 gives 56.2 with the lower
    // padding, hence 57.
    return {top.rect.width(), qCeil(contentBottom + kVerticalPadding)};
}

// Acts on the release of the left button inside the row; returning false leaves other events
// unhandled here.
bool SidebarSubclipRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    const row::Entry entry = entryOf(index);
    // A click is always under the pointer, whatever hover state the view passed.
    QStyleOptionViewItem hovered = option;
    hovered.state |= QStyle::State_MouseOver;
    const Geometry g = geometry(hovered, entry);
    // Tested before the tap, so a click on the button never selects the row as well, even when the
    // user then declines.
    if (!g.deleteButton.isEmpty() && g.deleteButton.contains(mouse->position())) {
        // The row removes nothing itself: the owner deletes once the user agreed.
        const QPersistentModelIndex kept(index);
        // The confirmation may run its own event loop, in which the row can disappear; the
        // persistent index notices that. Without a confirm function nothing is requested.
        if (confirm_ && confirm_(entry) && kept.isValid()) emit deleteRequested(kept);
        return true;
    }
    switch (row::tapAction(mouse->modifiers(), modifiedTapEnabled_)) {
        case row::TapAction::select:
            emit selectRequested(index);
            break;
        case row::TapAction::toggle:
            emit modifiedTap(index, TapModifier::toggle);
            break;
        case row::TapAction::range:
            emit modifiedTap(index, TapModifier::range);
            break;
    }
    return true;
}

bool SidebarSubclipRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) return false;
    QStyleOptionViewItem hovered = option;
    hovered.state |= QStyle::State_MouseOver;
    // Parts the row does not show have null rectangles, which contain no point, so they need no
    // test of their own.
    const Geometry g = geometry(hovered, entryOf(index));
    const char* tip = nullptr;
    if (g.deleteButton.contains(event->pos())) tip = row::kDeleteToolTip;
    if (g.speech.contains(event->pos())) tip = row::kSpeechToolTip;
    if (!tip) {
        // Clears a tip left from an icon once the pointer rests on a plain part of the row.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), QString::fromUtf8(tip), view);
    return true;
}

}  // namespace dorvik
