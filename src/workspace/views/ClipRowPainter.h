#pragma once
// Draws one clip row of the workspace's clip list, compact or as a large card, from its display values.
// Fixed heights per presentation (for a given width and text scale) keep a list of tens of thousands of
// rows cheap to lay out: the thumbnail takes a 16:9 frame whatever the image's shape.
#include "workspace/ClipRowContent.h"

#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace dorvik {

class TextScaler;

class ClipRowPainter {
public:
    explicit ClipRowPainter(TextScaler* scaler) : scaler_(scaler) {}

    struct Geometry {
        QRectF content;    // inside the outer padding: the rounded current-row shape
        QRectF thumbnail;  // the image's frame
        QRectF duration;   // the label over the thumbnail's bottom-right corner
        QRectF fileName;
        QRectF badges;
    };
    Geometry geometry(const QRectF& row, const clip_row::Display& display) const;
    double height(double width, bool large) const;

    // `image` null: the film placeholder.
    void paint(QPainter& painter, const QRectF& row, const clip_row::Display& display, const QImage& image) const;

    // Where each badge goes in the badge row, in the badges' order.
    std::vector<QRectF> badgeLayout(const QRectF& area, const std::vector<clip_row::Badge>& badges) const;
    // The speech badge's place, for its tooltip; none when the clip has none.
    std::optional<QRectF> speechBadgeRect(const Geometry& geometry, const clip_row::Display& display) const;

private:
    void paintBadges(QPainter& painter, const QRectF& area, const std::vector<clip_row::Badge>& badges) const;

    TextScaler* scaler_;
};

}  // namespace dorvik
