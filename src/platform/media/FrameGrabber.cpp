/*
 * Grabs pictures from a video file at requested times and delivers one Result for each.
 * generateImages and inspectAndGrab open the container and pass it to grabFrom, which runs one
 * decoder and one scaler over the whole list of times; imageAt, images and image are built on
 * generateImages. The times are sorted before grabFrom sees them, so the decoder is asked to move
 * forward only. A MediaError met while grabbing one time goes into that time's Result and the loop
 * carries on, while a raised stop flag ends the whole run.
 */
#include "platform/media/FrameGrabber.h"

#include "platform/Background.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/FfmpegVideoDecoder.h"
#include "platform/media/FilePacketSource.h"
#include "platform/media/MediaAsset.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {

struct Geometry {
    int scaledW = 0, scaledH = 0;  // before the transform
    QTransform turn;               // rotation or flip part of the preferred transform
    bool turns = false;
};

// Works out the size to scale the stored picture to before turning it. A 1920x1080 frame with a
// quarter turn and a 320x320 limit has a turned box of 1080x1920, so the scale is 320/1920; the
// picture is scaled to 320x180 and becomes 180x320 once turned.
Geometry geometryFor(const AVFrame* frame, const AffineTransform& t, bool apply, int maxW, int maxH) {
    Geometry g;
    double w = frame->width, h = frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    // Pixels that are not square are evened out in the width: 720 stored columns at 16:15 count as
    // 768.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) w = w * sar.num / sar.den;
    double dispW = w, dispH = h;
    if (apply && !t.isIdentity()) {
        // Keep only the orientation: the picture's scale is decided by the maximum size.
        const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
        if (sx > 0 && sy > 0) {
            // Dividing each row by its length leaves a pure turn or flip, so a matrix that also
            // scales does not change the size twice. A row of length zero has no direction, and
            // the picture then stays as stored.
            g.turn = QTransform(t.a / sx, t.b / sx, t.c / sy, t.d / sy, 0, 0);
            g.turns = !g.turn.isIdentity();
        }
        if (g.turns) {
            const QRectF box = g.turn.mapRect(QRectF(0, 0, w, h));
            dispW = box.width(), dispH = box.height();
        }
    }
    // Starting from 1 means a picture smaller than the box is never enlarged.
    double scale = 1.0;
    if (maxW > 0) scale = std::min(scale, maxW / dispW);
    if (maxH > 0) scale = std::min(scale, maxH / dispH);
    // Scale the stored picture so that, once turned, it has the fitted size.
    g.scaledW = std::max(1, static_cast<int>(std::lround(w * scale)));
    // A very flat picture could round to nothing: 4000x2 fitted to a width of 100 gives a height
    // of 0.05, which is raised to 1.
    g.scaledH = std::max(1, static_cast<int>(std::lround(h * scale)));
    return g;
}

}  // namespace

void FrameGrabber::generateImages(std::vector<MediaTime> times, const std::function<void(Result)>& deliver) const {
    std::sort(times.begin(), times.end());
    const auto failAll = [&](const MediaError& e) {
        for (const auto& t : times) deliver({t, MediaTime::invalid(), {}, e});
    };
    const std::atomic<bool>* interrupt = stop_ ? &stop_->flag() : nullptr;
    ff::InputPtr input;
    try {
        input = ff::openInput(source_, interrupt);
    } catch (const MediaError& e) {
        // Raising the stop flag can itself make the opening fail, so the flag is looked at first:
        // a cancelled run must throw, not report every time as failed.
        if (stop_) stop_->throwIfStopRequested();
        failAll(e);
        return;
    }
    grabFrom(input.get(), std::move(times), deliver);
}

// Nothing is caught here, so a failed opening reaches the caller as an exception, while a failed
// grab comes back inside the Result. An empty return means that `inspect` asked for no picture.
std::optional<FrameGrabber::Result> FrameGrabber::inspectAndGrab(
    const std::function<std::optional<MediaTime>(const MediaAsset& asset)>& inspect) const {
    const std::atomic<bool>* interrupt = stop_ ? &stop_->flag() : nullptr;
    const ff::InputPtr input = ff::openInput(source_, interrupt);
    const std::optional<MediaTime> time = inspect(MediaAsset::ofInput(input.get(), source_));
    if (!time) return std::nullopt;
    std::optional<Result> out;
    grabFrom(input.get(), {*time}, [&out](Result r) { out = std::move(r); });
    return out;
}

// Delivers in the order of `times` and does not sort. It also changes the discard setting of the
// input's streams, so afterwards the input is of use for the chosen video stream alone.
void FrameGrabber::grabFrom(AVFormatContext* input, std::vector<MediaTime> times,
                            const std::function<void(Result)>& deliver) const {
    const auto failAll = [&](const MediaError& e) {
        for (const auto& t : times) deliver({t, MediaTime::invalid(), {}, e});
    };
    int stream = -1;
    for (unsigned i = 0; i < input->nb_streams && stream < 0; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && ff::isMediaTrack(input->streams[i]))
            stream = static_cast<int>(i);
    if (stream < 0) {
        failAll(MediaError(MediaError::Kind::noVideoTrack, source_.filename().string() + " has no video track."));
        return;
    }
    AffineTransform transform;
    {
        size_t size = 0;
        // The entries are 16.16 fixed point. Only the turning part is taken, as geometryFor has no
        // use for an offset.
        const auto* m = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(input->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, &size));
        if (m && size >= 9 * sizeof(int32_t))
            transform = {m[0] / 65536.0, m[1] / 65536.0, m[3] / 65536.0, m[4] / 65536.0, 0, 0};
    }

    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;
    FilePacketSource source(input, stream);
    // Stands in when no stop flag was set; it must live as long as the reference below.
    const StopFlag never;
    const StopFlag& stop = stop_ ? *stop_ : never;
    std::optional<FfmpegVideoDecoder> decoder;
    try {
        // Slice threads only: frame threads hold back pictures, which costs more than it saves for a few grabs.
        decoder.emplace(input->streams[stream], &source, oneOfMany_ ? 1 : 0, false, oneOfMany_);
    } catch (const MediaError& e) {
        failAll(e);
        return;
    }
    const AVRational tb = decoder->timeBase();
    ff::Scaler scaler;
    for (const MediaTime& t : times) {
        if (stop_) stop_->throwIfStopRequested();
        Result result{t, MediaTime::invalid(), {}, std::nullopt};
        try {
            if (!t.isValid()) throw MediaError(MediaError::Kind::invalidArgument, "The requested time is not valid.");
            // Requested times count from the decoder's start, not from the file's zero: with a
            // 1/90000 time base and a start of 126000, two seconds becomes 306000.
            const int64_t ts = decoder->start() + ff::fromMediaTime(t, tb);
            const int64_t lo = ts - ff::fromMediaTime(toleranceBefore_, tb);
            const int64_t hi = ts + ff::fromMediaTime(toleranceAfter_, tb);
            const DecodedPicture picture = decoder->frameWithin(ts, lo, hi, stop);
            const AVFrame* frame = picture.frame.get();
            if (!frame) throw MediaError(MediaError::Kind::decodeFailed, "No picture could be decoded at this time.");
            const Geometry g = geometryFor(frame, transform, applyTransform_, maxWidth_, maxHeight_);
            QImage image(g.scaledW, g.scaledH, QImage::Format_RGB32);
            uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            // Format_RGB32 keeps its bytes as B, G, R, A on little-endian machines, hence the BGRA
            // target.
            scaler.convert(frame, dst, stride, g.scaledW, g.scaledH, AV_PIX_FMT_BGRA);
            result.image = g.turns ? image.transformed(g.turn) : std::move(image);
            result.actualTime = picture.time;
        } catch (const MediaError& e) {
            result.error = e;
        }
        deliver(std::move(result));
    }
}

QImage FrameGrabber::imageAt(MediaTime time, MediaTime* actualTime) const {
    std::optional<Result> out;
    generateImages({time}, [&](Result r) { out = std::move(r); });
    // One time in gives one result out unless generateImages throws, so `out` is filled here.
    if (!out->ok()) throw *out->error;
    if (actualTime) *actualTime = out->actualTime;
    return out->image;
}

namespace {
std::vector<FrameGrabber::Result> collect(const FrameGrabber& grabber, std::vector<MediaTime> times) {
    std::vector<FrameGrabber::Result> out;
    try {
        grabber.generateImages(std::move(times), [&](FrameGrabber::Result r) { out.push_back(std::move(r)); });
    } catch (const MediaError& e) {
        // A MediaError thrown out of generateImages becomes a last entry without valid times,
        // after the results already delivered.
        out.push_back({MediaTime::invalid(), MediaTime::invalid(), {}, e});
    }
    return out;
}
}  // namespace

QCoro::Task<std::vector<FrameGrabber::Result>> FrameGrabber::images(std::vector<MediaTime> times) const {
    // The job owns copies of the grabber and the times, so the background work does not depend on
    // this object staying alive.
    auto job = [copy = *this, times = std::move(times)] { return collect(copy, times); };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<FrameGrabber::Result> FrameGrabber::image(MediaTime time) const {
    std::vector<MediaTime> times{time};
    std::vector<Result> results = co_await images(std::move(times));
    // There is an entry to take even on a MediaError, as collect turns that into a result.
    co_return std::move(results.front());
}

}  // namespace dorvik
