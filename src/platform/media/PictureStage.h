#pragma once
// Private to the media layer: turns a decoded picture into the image a view shows. One scaling pass to
// RGBA at the size that fits the view (never larger than the source), then the composition's quarter turn,
// then its filter; the image owns its pixels, so handing it to the GUI thread copies nothing.
#include "platform/media/FFmpeg.h"
#include "platform/media/VideoComposition.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace dorvik {

class PictureStage {
public:
    // The size of the picture before the turn, scaled to fit `view` (empty: the source size) once turned.
    static QSize scaledSize(QSize source, int quarterTurns, QSize view);
    // Quarter turns clockwise for `degrees` (−90 is three); 0 when absent or not a multiple of 90.
    static int quarterTurns(const std::optional<int>& degrees);

    // Render thread; one call at a time. `time` is handed to the filter.
    QImage render(const AVFrame* frame, MediaTime time, const std::optional<VideoComposition>& composition, QSize view);

private:
    ff::Scaler scaler_;
};

}  // namespace dorvik
