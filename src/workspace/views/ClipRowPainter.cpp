#include "workspace/views/ClipRowPainter.h"

#include "app/Styling.h"
#include "app/views/Style.h"
#include "app/views/Symbols.h"
#include "review/views/VideoThumbnail.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace dorvik {

namespace {

constexpr double kInner = 8, kSpacing = 10, kCompactThumb = 96, kBadgeSide = 16, kBadgeSpacing = 6;
constexpr double kCardMaxThumbHeight = 280, kCardSpacing = 6, kCompactLineSpacing = 4;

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
        g.badges = QRectF(inner.left(), g.fileName.bottom() + kCardSpacing, inner.width(), kBadgeSide);
    } else {
        g.thumbnail = QRectF(inner.left(), inner.top(), kCompactThumb, kCompactThumb * 9.0 / 16.0);
        const QSizeF label(labelWidth + 8, durationFont.height() + 2);
        g.duration = QRectF(g.thumbnail.right() - 4 - label.width(), g.thumbnail.bottom() - 4 - label.height(),
                            label.width(), label.height());
        const double x = g.thumbnail.right() + kSpacing;
        g.fileName = QRectF(x, inner.top(), std::max(0.0, inner.right() - x), nameHeight);
        g.badges = QRectF(x, g.fileName.bottom() + kCompactLineSpacing, g.fileName.width(), kBadgeSide);
    }
    return g;
}

double ClipRowPainter::height(double width, bool large) const {
    clip_row::Display probe;
    probe.large = large;
    const Geometry g = geometry(QRectF(0, 0, width, 0), probe);
    const double bottom = std::max(g.thumbnail.bottom(), g.badges.bottom());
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
        QPen pen(QColor::fromRgbF(1.0f, 0.84f, 0.2f), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(row.adjusted(1, 1, -1, -1));
    }
    if (display.isCurrent) {
        painter.setBrush(withOpacity(accent, 0.1));
        painter.setPen(QPen(QColor(255, 255, 255, qRound(0.55 * 255)), 1));
        painter.drawRoundedRect(g.content.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    VideoThumbnail::paint(painter, g.thumbnail, image);
    const double labelRadius = display.large ? 3 : 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(0.72 * 255)));
    painter.drawRoundedRect(g.duration, labelRadius, labelRadius);
    painter.setFont(scaler_->font(12, QFont::Medium, FontDesign::monospaced));
    painter.setPen(Qt::white);
    painter.drawText(g.duration, Qt::AlignCenter, qs(display.duration));

    const QFont nameFont = scaler_->font(13);
    painter.setFont(nameFont);
    painter.setPen(view_style::primaryText());
    painter.drawText(g.fileName, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(qs(display.fileName), Qt::ElideMiddle, g.fileName.width()));
    paintBadges(painter, g.badges, display.badges);
    painter.restore();
}

std::vector<QRectF> ClipRowPainter::badgeLayout(const QRectF& area,
                                                const std::vector<clip_row::Badge>& badges) const {
    using Kind = clip_row::Badge::Kind;
    std::vector<QRectF> rects;
    const double mid = area.center().y();
    double x = area.left();
    for (const clip_row::Badge& badge : badges) {
        double w = 0, h = kBadgeSide;
        switch (badge.kind) {
            case Kind::stars:
            case Kind::subclipCount:
                w = QFontMetricsF(scaler_->font(12)).horizontalAdvance(qs(badge.text)) + 1;
                h = area.height();
                break;
            case Kind::favorite:
            case Kind::speech: w = h = 12; break;
            case Kind::letter: w = kBadgeSide; break;
            case Kind::hd:
                w = QFontMetricsF(scaler_->font(12, QFont::Bold, FontDesign::monospaced)).horizontalAdvance("HD") + 10;
                break;
        }
        rects.emplace_back(x, mid - h / 2, w, h);
        x += w + kBadgeSpacing;
    }
    return rects;
}

std::optional<QRectF> ClipRowPainter::speechBadgeRect(const Geometry& geometry, const clip_row::Display& display) const {
    const std::vector<QRectF> rects = badgeLayout(geometry.badges, display.badges);
    for (std::size_t i = 0; i < display.badges.size(); ++i)
        if (display.badges[i].kind == clip_row::Badge::Kind::speech) return rects[i];
    return std::nullopt;
}

void ClipRowPainter::paintBadges(QPainter& painter, const QRectF& area,
                                 const std::vector<clip_row::Badge>& badges) const {
    using Kind = clip_row::Badge::Kind;
    const QColor accent = style::appAccentColor();
    const std::vector<QRectF> rects = badgeLayout(area, badges);
    painter.save();
    painter.setClipRect(area);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const clip_row::Badge& badge = badges[i];
        const QRectF& r = rects[i];
        switch (badge.kind) {
            case Kind::stars:
            case Kind::subclipCount:
                painter.setFont(scaler_->font(12));
                painter.setPen(badge.kind == Kind::stars ? accent : view_style::secondaryText());
                painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, qs(badge.text));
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
                painter.setBrush(hd ? accent : QColor(255, 255, 255, qRound(0.12 * 255)));
                painter.drawRoundedRect(r, 3, 3);
                painter.setFont(scaler_->font(12, QFont::Bold, FontDesign::monospaced));
                painter.setPen(hd ? QColor(Qt::black) : view_style::primaryText());
                painter.drawText(r, Qt::AlignCenter, qs(badge.text));
                break;
            }
        }
    }
    painter.restore();
}

}  // namespace dorvik
