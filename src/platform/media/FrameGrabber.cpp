#include "platform/media/FrameGrabber.h"

#include "platform/Background.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaAsset.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {

// Decodes one video stream forward, seeking only when a keyframe lies between here and the target.
class ForwardDecoder {
public:
    ForwardDecoder(AVFormatContext* fmt, int stream, const StopFlag* stop)
        : fmt_(fmt), st_(fmt->streams[stream]), stop_(stop), packet_(ff::makePacket()) {
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
        // Slice threads only: frame threads hold back pictures, which costs more than it saves for a few grabs.
        dec_ = ff::openDecoder(st_, 0, false);
        start_ = st_->start_time != AV_NOPTS_VALUE ? st_->start_time : 0;
    }

    int64_t start() const { return start_; }
    AVRational timeBase() const { return st_->time_base; }

    // The picture for stream time `ts` within [lo, hi]; null at the end of the stream with nothing decoded.
    const AVFrame* frameFor(int64_t ts, int64_t lo, int64_t hi) {
        if (!cur_ || pts(cur_.get()) > hi) {
            if (cur_ && prev_ && pts(prev_.get()) <= ts) return prev_.get();  // sparse frames: the one showing at ts
            if (cur_) seek(ts);  // behind us: start over from the keyframe before
        }
        if (!cur_ || pts(cur_.get()) < lo) maybeSeekForward(ts);
        while (true) {
            if (cur_) {
                const int64_t p = pts(cur_.get());
                if (p >= lo && p <= hi) return cur_.get();
                if (p > hi) return prev_ && pts(prev_.get()) <= ts ? prev_.get() : cur_.get();
            }
            if (!decodeNext()) return cur_.get();  // past the last frame: the last picture stands
        }
    }

    static int64_t pts(const AVFrame* f) {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }

private:
    void maybeSeekForward(int64_t ts) {
        if (!sawAny_) {
            seek(ts);
            return;
        }
        if (!cur_) return;  // just sought: decode on
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(st_, ts, AVSEEK_FLAG_BACKWARD);
        if (key && key->timestamp > pts(cur_.get())) seek(ts);
    }

    void seek(int64_t ts) {
        av_seek_frame(fmt_, st_->index, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(dec_.get());
        cur_.reset();
        prev_.reset();
        eof_ = false;
        drained_ = false;
        sawAny_ = true;
    }

    // Moves one picture forward; false at the end of the stream.
    bool decodeNext() {
        ff::FramePtr frame = ff::makeFrame();
        while (true) {
            if (stop_) stop_->throwIfStopRequested();
            int rc = avcodec_receive_frame(dec_.get(), frame.get());
            if (rc == 0) {
                sawAny_ = true;
                prev_ = std::move(cur_);
                cur_ = std::move(frame);
                return true;
            }
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) throw MediaError(MediaError::Kind::decodeFailed, "Decoding failed: " + ff::errorText(rc) + ".");
            if (drained_) return false;
            if (eof_) {
                avcodec_send_packet(dec_.get(), nullptr);
                drained_ = true;
                continue;
            }
            rc = av_read_frame(fmt_, packet_.get());
            if (rc < 0) {
                if (stop_) stop_->throwIfStopRequested();
                eof_ = true;
                continue;
            }
            if (packet_->stream_index == st_->index) {
                rc = avcodec_send_packet(dec_.get(), packet_.get());
                // A damaged packet costs its picture, not the grab.
                (void)rc;
            }
            av_packet_unref(packet_.get());
        }
    }

    AVFormatContext* fmt_;
    AVStream* st_;
    const StopFlag* stop_;
    ff::CodecPtr dec_;
    ff::PacketPtr packet_;
    ff::FramePtr cur_, prev_;
    int64_t start_ = 0;
    bool eof_ = false, drained_ = false, sawAny_ = false;
};

struct Geometry {
    int scaledW = 0, scaledH = 0;  // before the transform
    QTransform turn;               // rotation or flip part of the preferred transform
    bool turns = false;
};

Geometry geometryFor(const AVFrame* frame, const AffineTransform& t, bool apply, int maxW, int maxH) {
    Geometry g;
    double w = frame->width, h = frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) w = w * sar.num / sar.den;
    double dispW = w, dispH = h;
    if (apply && !t.isIdentity()) {
        // Keep only the orientation: the picture's scale is decided by the maximum size.
        const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
        if (sx > 0 && sy > 0) {
            g.turn = QTransform(t.a / sx, t.b / sx, t.c / sy, t.d / sy, 0, 0);
            g.turns = !g.turn.isIdentity();
        }
        if (g.turns) {
            const QRectF box = g.turn.mapRect(QRectF(0, 0, w, h));
            dispW = box.width(), dispH = box.height();
        }
    }
    double scale = 1.0;
    if (maxW > 0) scale = std::min(scale, maxW / dispW);
    if (maxH > 0) scale = std::min(scale, maxH / dispH);
    // Scale the stored picture so that, once turned, it has the fitted size.
    g.scaledW = std::max(1, static_cast<int>(std::lround(w * scale)));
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
        if (stop_) stop_->throwIfStopRequested();
        failAll(e);
        return;
    }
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
        const auto* m = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(input->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, &size));
        if (m && size >= 9 * sizeof(int32_t))
            transform = {m[0] / 65536.0, m[1] / 65536.0, m[3] / 65536.0, m[4] / 65536.0, 0, 0};
    }

    std::optional<ForwardDecoder> decoder;
    try {
        decoder.emplace(input.get(), stream, stop_.get());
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
            const int64_t ts = decoder->start() + ff::fromMediaTime(t, tb);
            const int64_t lo = ts - ff::fromMediaTime(toleranceBefore_, tb);
            const int64_t hi = ts + ff::fromMediaTime(toleranceAfter_, tb);
            const AVFrame* frame = decoder->frameFor(ts, lo, hi);
            if (!frame) throw MediaError(MediaError::Kind::decodeFailed, "No picture could be decoded at this time.");
            const Geometry g = geometryFor(frame, transform, applyTransform_, maxWidth_, maxHeight_);
            QImage image(g.scaledW, g.scaledH, QImage::Format_RGB32);
            uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            scaler.convert(frame, dst, stride, g.scaledW, g.scaledH, AV_PIX_FMT_BGRA);
            result.image = g.turns ? image.transformed(g.turn) : std::move(image);
            result.actualTime = ff::toMediaTime(ForwardDecoder::pts(frame) - decoder->start(), tb);
        } catch (const MediaError& e) {
            result.error = e;
        }
        deliver(std::move(result));
    }
}

QImage FrameGrabber::imageAt(MediaTime time, MediaTime* actualTime) const {
    std::optional<Result> out;
    generateImages({time}, [&](Result r) { out = std::move(r); });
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
        out.push_back({MediaTime::invalid(), MediaTime::invalid(), {}, e});
    }
    return out;
}
}  // namespace

QCoro::Task<std::vector<FrameGrabber::Result>> FrameGrabber::images(std::vector<MediaTime> times) const {
    auto job = [copy = *this, times = std::move(times)] { return collect(copy, times); };
    co_return co_await background::run(std::move(job));
}

QCoro::Task<FrameGrabber::Result> FrameGrabber::image(MediaTime time) const {
    std::vector<MediaTime> times{time};
    std::vector<Result> results = co_await images(std::move(times));
    co_return std::move(results.front());
}

}  // namespace dorvik
