/*
 * Lays out and draws one clip row, and also answers how tall a row is and where one of its badges
 * sits. geometry() turns a row rectangle into frames for the thumbnail, duration label, file name
 * and badge area; height() and paint() both start from it, so measured and drawn rows agree.
 * badgeLayout() then places the single badges inside the badge area, and paintBadges() and
 * badgeRect() both read its result, so a badge is found where it was drawn. Nothing is cached
 * between calls except the sample badge row used for measuring.
 */
#include "workspace/views/ClipRowPainter.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/views/VideoThumbnail.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace dorvik {

namespace {

constexpr double kInner = 8, kSpacing = 10, kCompactThumb = 96, kBadgeSide = 16, kBadgeSpacing = 6;
constexpr double kCardMaxThumbHeight = 280, kCardSpacing = 6, kCompactLineSpacing = 4;
// The compact thumbnail narrows to leave the name this much room, but not below kMinCompactThumb.
constexpr double kMinNameWidth = 108, kMinCompactThumb = 56;
constexpr double kBadgeLineGap = 4, kDurationGap = 4;
// A text badge shorter than this says nothing; it is left out instead.
constexpr double kMinTextBadge = 18;

// Every badge a clip can show at once: the widest badge row.
const std::vector<clip_row::Badge>& fullestBadgeRow() {
    using Kind = clip_row::Badge::Kind;
    static const std::vector<clip_row::Badge> row = {
        {Kind::stars, "\u2605\u2605\u2605\u2605\u2605"}, {Kind::favorite, {}}, {Kind::speech, {}},
        {Kind::letter, "S"}, {Kind::letter, "R"}, {Kind::letter, "X"}, {Kind::hd, "HD"},
        {Kind::subclipCount, "12 subclips"}};
    return row;
}

// Gaps lie only between lines: one line is 16 high, two are 2 * 16 + 4 = 36. badgeLayout()
// reverses this sum to get the line count back from the area's height, so the two must change
// together.
double badgeAreaHeight(int lines) { return lines * kBadgeSide + (lines - 1) * kBadgeLineGap; }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

struct Outer {
    double h, v;
};
Outer outerPadding(bool large) { return large ? Outer{10, 4} : Outer{10, 3}; }

}  // namespace

// Apart from `content`, the frames depend on the row's position and width but not on its height,
// which is what lets height() pass in a row of height 0.
ClipRowPainter::Geometry ClipRowPainter::geometry(const QRectF& row, const clip_row::Display& display) const {
    Geometry g;
    const Outer outer = outerPadding(display.large);
    g.content = row.adjusted(outer.h, outer.v, -outer.h, -outer.v);
    const QRectF inner = g.content.adjusted(kInner, kInner, -kInner, -kInner);
    const double nameHeight = QFontMetricsF(scaler_->font(13)).height();
    const QFontMetricsF durationFont(scaler_->font(12, QFont::Medium, FontDesign::monospaced));
    const double labelWidth = durationFont.horizontalAdvance(qs(display.duration));
    if (display.large) {
        const double thumbHeight = std::min(inner.width() * 9.0 / 16.0, kCardMaxThumbHeight);
        g.thumbnail = QRectF(inner.left(), inner.top(), inner.width(), thumbHeight);
        const QSizeF label(labelWidth + 12, durationFont.height() + 4);
        g.duration = QRectF(g.thumbnail.right() - 8 - label.width(), g.thumbnail.bottom() - 8 - label.height(),
                            label.width(), label.height());
        g.fileName = QRectF(inner.left(), g.thumbnail.bottom() + kCardSpacing, inner.width(), nameHeight);
        g.badges = QRectF(inner.left(), g.fileName.bottom() + kCardSpacing, inner.width(),
                          badgeAreaHeight(badgeLines(inner.width())));
    } else {
        // The thumbnail gets what the spacing and the name's minimum leave over. A row 230 wide
        // has 230 - 20 - 16 = 194 inside, so the thumbnail is 194 - 10 - 108 = 76 wide. From a row
        // width of 250 up it stays at 96; from 210 down it stays at 56 and the name shrinks
        // instead.
        const double thumbWidth = std::clamp(inner.width() - kSpacing - kMinNameWidth, kMinCompactThumb, kCompactThumb);
        g.thumbnail = QRectF(inner.left(), inner.top(), thumbWidth, thumbWidth * 9.0 / 16.0);
        const QSizeF label(labelWidth + 8, durationFont.height() + 2);
        // The label's place is chosen by a typical duration, not by this clip's own. Compact rows
        // of one width then all make the same choice, and height(), which knows no clip, agrees
        // with them. The clip's real label width only shapes the rectangle.
        const double typicalWidth = durationFont.horizontalAdvance(QStringLiteral("0:00")) + 8;
        if (clip_row::durationPlace(g.thumbnail.width(), g.thumbnail.height(), typicalWidth, label.height()) ==
            clip_row::DurationPlace::overThumbnail)
            g.duration = QRectF(g.thumbnail.right() - 4 - label.width(), g.thumbnail.bottom() - 4 - label.height(),
                                label.width(), label.height());
        else  // centred under it: a label wider than the thumbnail reaches into the padding on either side
            g.duration = QRectF(g.thumbnail.center().x() - label.width() / 2, g.thumbnail.bottom() + kDurationGap,
                                label.width(), label.height());
        const double x = g.thumbnail.right() + kSpacing;
        // At a row width of 102 the 56 wide thumbnail and the spacing use up the whole inside;
        // below that the width is held at 0 instead of turning negative.
        g.fileName = QRectF(x, inner.top(), std::max(0.0, inner.right() - x), nameHeight);
        g.badges = QRectF(x, g.fileName.bottom() + kCompactLineSpacing, g.fileName.width(),
                          badgeAreaHeight(badgeLines(g.fileName.width())));
    }
    return g;
}

// Lays out a probe with only the presentation set. That is enough because no frame's bottom edge
// depends on a clip's texts or badges: label and name heights come from the fonts, and the badge
// area is sized for the fullest row.
double ClipRowPainter::height(double width, bool large) const {
    clip_row::Display probe;
    probe.large = large;
    const Geometry g = geometry(QRectF(0, 0, width, 0), probe);
    const double bottom = std::max({g.thumbnail.bottom(), g.duration.bottom(), g.badges.bottom()});
    return bottom + kInner + outerPadding(large).v;
}

void ClipRowPainter::paint(QPainter& painter, const QRectF& row, const clip_row::Display& display,
                           const QImage& image) const {
    const Geometry g = geometry(row, display);
    const QColor accent = style::appAccentColor();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (display.isCurrent) painter.fillRect(row, withOpacity(accent, 0.18));
    if (display.inMultiSelection) {
        QPen pen(style::rangeColor(), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen reaches 0.75 to either side of its path, so an inset of 1 keeps the whole frame
        // inside the row.
        painter.drawRect(row.adjusted(1, 1, -1, -1));
    }
    if (display.isCurrent) {
        painter.setBrush(withOpacity(accent, 0.1));
        painter.setPen(QPen(style::veil(qRound(0.55 * 255)), 1));
        painter.drawRoundedRect(g.content.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    VideoThumbnail::paint(painter, g.thumbnail, image);
    const double labelRadius = display.large ? 3 : 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::scrim(qRound(0.72 * 255)));
    painter.drawRoundedRect(g.duration, labelRadius, labelRadius);
    painter.setFont(scaler_->font(12, QFont::Medium, FontDesign::monospaced));
    painter.setPen(style::ink());
    painter.drawText(g.duration, Qt::AlignCenter, qs(display.duration));

    const QFont nameFont = scaler_->font(13);
    painter.setFont(nameFont);
    painter.setPen(view_style::primaryText());
    painter.drawText(g.fileName, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(qs(display.fileName), Qt::ElideMiddle, g.fileName.width()));
    paintBadges(painter, g.badges, display.badges);
    painter.restore();
}

double ClipRowPainter::naturalWidth(const clip_row::Badge& badge) const {
    using Kind = clip_row::Badge::Kind;
    switch (badge.kind) {
        case Kind::stars:
        case Kind::subclipCount: return QFontMetricsF(scaler_->font(12)).horizontalAdvance(qs(badge.text)) + 1;
        case Kind::unreadable:
        case Kind::favorite:
        case Kind::speech: return 12;
        case Kind::letter: return kBadgeSide;
        case Kind::hd:
            return QFontMetricsF(scaler_->font(12, QFont::Bold, FontDesign::monospaced)).horizontalAdvance("HD") + 10;
    }
    return 0;
}

int ClipRowPainter::badgeLines(double width) const {
    // Starts one gap below zero because the loop adds a gap after the last badge too: eight badges
    // count seven gaps, 42 points.
    double needed = -kBadgeSpacing;
    for (const clip_row::Badge& badge : fullestBadgeRow()) needed += naturalWidth(badge) + kBadgeSpacing;
    return needed <= width ? 1 : 2;
}

std::vector<ClipRowPainter::PlacedBadge> ClipRowPainter::badgeLayout(const QRectF& area,
                                                                     const std::vector<clip_row::Badge>& badges) const {
    using Kind = clip_row::Badge::Kind;
    // Entries match `badges` index for index. Those the loop does not reach keep an empty
    // rectangle, which the callers test for.
    std::vector<PlacedBadge> placed(badges.size());
    // Undoes badgeAreaHeight(): (36 + 4) / (16 + 4) gives 2 lines and (16 + 4) / 20 gives 1. An
    // area too low for a line still counts as one.
    const int lines = std::max(1, int((area.height() + kBadgeLineGap) / (kBadgeSide + kBadgeLineGap)));
    const QFontMetricsF textMetrics(scaler_->font(12));
    int line = 0;
    double x = area.left();
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const clip_row::Badge& badge = badges[i];
        const bool isText = badge.kind == Kind::stars || badge.kind == Kind::subclipCount;
        double w = naturalWidth(badge);
        // A badge wraps only if its line already holds one, since an empty next line would offer
        // no more room. In an area 108 wide, stars 60 wide put the next two symbols at 66 and 84;
        // a letter at 102 would end at 118, so it opens the second line.
        if (x > area.left() && x + w > area.right() && line + 1 < lines) {
            ++line;
            x = area.left();
        }
        QString text = qs(badge.text);
        if (x + w > area.right()) {
            // The last line is full: a text gives up its end, anything else (and all after it) stays out.
            const double room = area.right() - x;
            // Stopping here, rather than skipping one badge, keeps the shown badges an unbroken
            // run from the front: a narrow badge never takes the place of a wider one before it.
            if (!isText || room < kMinTextBadge) break;
            text = textMetrics.elidedText(text, Qt::ElideRight, room);
            w = room;
        }
        const double mid = area.top() + line * (kBadgeSide + kBadgeLineGap) + kBadgeSide / 2;
        const bool symbol = badge.kind == Kind::unreadable || badge.kind == Kind::favorite || badge.kind == Kind::speech;
        const double h = symbol ? 12 : kBadgeSide;
        placed[i] = {QRectF(x, mid - h / 2, w, h), text};
        x += w + kBadgeSpacing;
    }
    return placed;
}

std::optional<QRectF> ClipRowPainter::badgeRect(const Geometry& geometry, const clip_row::Display& display,
                                                clip_row::Badge::Kind kind) const {
    // Needs the same display the geometry was made for. When several badges share a kind, as
    // letters can, the first one placed is returned.
    const std::vector<PlacedBadge> placed = badgeLayout(geometry.badges, display.badges);
    for (std::size_t i = 0; i < display.badges.size(); ++i)
        if (display.badges[i].kind == kind && !placed[i].rect.isEmpty()) return placed[i].rect;
    return std::nullopt;
}

void ClipRowPainter::paintBadges(QPainter& painter, const QRectF& area,
                                 const std::vector<clip_row::Badge>& badges) const {
    using Kind = clip_row::Badge::Kind;
    const QColor accent = style::appAccentColor();
    const std::vector<PlacedBadge> placed = badgeLayout(area, badges);
    painter.save();
    // The clip keeps text that overruns its rectangle inside the badge area; restore() gives the
    // caller's clip back afterwards.
    painter.setClipRect(area);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const clip_row::Badge& badge = badges[i];
        const QRectF& r = placed[i].rect;
        if (r.isEmpty()) continue;
        switch (badge.kind) {
            case Kind::unreadable:
                symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), style::warningColor())
                    .paint(&painter, r.toRect());
                break;
            case Kind::stars:
            case Kind::subclipCount:
                painter.setFont(scaler_->font(12));
                painter.setPen(badge.kind == Kind::stars ? accent : view_style::secondaryText());
                painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, placed[i].text);
                break;
            case Kind::favorite:
            case Kind::speech:
                symbols::icon(QString::fromLatin1(badge.kind == Kind::favorite ? "heart.fill" : "waveform"), accent)
                    .paint(&painter, r.toRect());
                break;
            case Kind::letter:
            case Kind::hd: {
                const bool hd = badge.kind == Kind::hd;
                painter.setPen(Qt::NoPen);
                painter.setBrush(hd ? accent : style::veil(qRound(0.12 * 255)));
                painter.drawRoundedRect(r, 3, 3);
                painter.setFont(scaler_->font(12, QFont::Bold, FontDesign::monospaced));
                painter.setPen(hd ? style::inkOnAccent() : view_style::primaryText());
                painter.drawText(r, Qt::AlignCenter, qs(badge.text));
                break;
            }
        }
    }
    painter.restore();
}

}  // namespace dorvik
