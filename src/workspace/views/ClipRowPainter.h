#pragma once
// Draws one clip row of the workspace's clip list, compact or as a large card, from its display values.
// Fixed heights per presentation (for a given width and text scale) keep a list of tens of thousands of
// rows cheap to lay out: the thumbnail takes a 16:9 frame whatever the image's shape.
//
// A narrow column keeps the row readable: the compact thumbnail gives up width (down to 56 of its 96
// points) before the file name does, and badges that do not fit one line go on to a second; a text badge
// that still does not fit is shortened, and what is left after that is left out. A thumbnail too small
// for the duration label to sit over its corner shows whole, with the label under it.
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

    struct PlacedBadge {
        QRectF rect;   // empty: left out for want of room
        QString text;  // the badge's text, shortened to its room
    };
    // Where each badge goes in the badge area, in the badges' order, line by line.
    std::vector<PlacedBadge> badgeLayout(const QRectF& area, const std::vector<clip_row::Badge>& badges) const;
    // The place of the row's badge of `kind`, for its tooltip; none when the row shows none.
    std::optional<QRectF> badgeRect(const Geometry& geometry, const clip_row::Display& display,
                                    clip_row::Badge::Kind kind) const;

private:
    double naturalWidth(const clip_row::Badge& badge) const;
    // One line of badges, or two when a row with every badge would not fit on one.
    int badgeLines(double width) const;
    void paintBadges(QPainter& painter, const QRectF& area, const std::vector<clip_row::Badge>& badges) const;

    TextScaler* scaler_;
};

}  // namespace dorvik
