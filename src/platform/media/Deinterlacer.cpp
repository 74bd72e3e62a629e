/*
 * Runs the decoded pictures of a stream through a libavfilter graph and queues the results for
 * take. The graph is built only at the first interlaced picture; until then pictures go straight
 * to the queue. From there push feeds the graph and drain empties it, and a change of size or
 * format flushes the old graph before a new one is opened. At the end of the stream finish must be
 * called to get the last pictures, while reset throws them away.
 */
#include "platform/media/Deinterlacer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <string>

namespace dorvik {

namespace {

[[noreturn]] void fail(int code) {
    throw MediaError(MediaError::Kind::decodeFailed, "Cannot deinterlace the picture: " + ff::errorText(code) + ".");
}

void check(int rc) {
    if (rc < 0) fail(rc);
}

// Whether the field shown first is the top one.
bool topFieldFirst(AVFieldOrder order) { return order == AV_FIELD_TT || order == AV_FIELD_BT; }

// An unknown or progressive order gives false, so such a stream relies on the flags of its
// pictures.
bool interlaced(AVFieldOrder order) {
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

}  // namespace

Deinterlacer::Deinterlacer(const AVStream* stream, int threads)
    : fieldOrder_(stream->codecpar->field_order), timeBase_(stream->time_base), threads_(threads) {}

Deinterlacer::~Deinterlacer() { close(); }

void Deinterlacer::open(const AVFrame* picture) {
    graph_ = avfilter_graph_alloc();
    if (!graph_) fail(AVERROR(ENOMEM));
    graph_->nb_threads = threads_;
    // An unstated aspect ratio has a numerator of 0; square pixels are declared to the filter
    // instead.
    const AVRational sar = picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : AVRational{1, 1};
    const std::string args = "video_size=" + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                             ":pix_fmt=" + std::to_string(picture->format) + ":time_base=" +
                             std::to_string(timeBase_.num) + "/" + std::to_string(timeBase_.den) +
                             ":pixel_aspect=" + std::to_string(sar.num) + "/" + std::to_string(sar.den);
    check(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph_));
    check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_));
    // The pictures keep their own format: a 10-bit source stays 10-bit for the grade.
    const AVPixelFormat formats[] = {static_cast<AVPixelFormat>(picture->format), AV_PIX_FMT_NONE};
    check(av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN));
    const AVFilter* bwdif = avfilter_get_by_name("bwdif");
    if (!bwdif) fail(AVERROR_FILTER_NOT_FOUND);
    AVFilterContext* filter = nullptr;
    // One picture per picture, from the field shown first; pictures that are not interlaced pass as they are.
    check(avfilter_graph_create_filter(&filter, bwdif, "deinterlace", "mode=send_frame:parity=auto:deint=interlaced",
                                       nullptr, graph_));
    check(avfilter_link(source_, 0, filter, 0));
    check(avfilter_link(filter, 0, sink_, 0));
    check(avfilter_graph_config(graph_, nullptr));
    width_ = picture->width;
    height_ = picture->height;
    format_ = picture->format;
}

void Deinterlacer::close() {
    // Freeing the graph frees its filters and nulls graph_, so the two pointers into it must be
    // cleared as well.
    avfilter_graph_free(&graph_);
    source_ = sink_ = nullptr;
}

void Deinterlacer::push(AVFrame* picture) {
    // A stream stored as interlaced whose pictures do not say so is taken at its word.
    if (!picture->interlaced_frame && interlaced(fieldOrder_)) {
        picture->interlaced_frame = 1;
        picture->top_field_first = topFieldFirst(fieldOrder_) ? 1 : 0;
    }
    // The graph is configured for one size and format. Flushing first keeps the old pictures ahead
    // of the new ones in ready_; open then runs again below if this picture is interlaced.
    if (graph_ && (picture->width != width_ || picture->height != height_ || picture->format != format_)) {
        finish();
        close();
    }
    // Once a graph exists progressive pictures go through it too, since bypassing it would let
    // them overtake one still held back.
    if (!graph_ && !picture->interlaced_frame) {
        ff::FramePtr out = ff::makeFrame();
        if (!out) fail(AVERROR(ENOMEM));
        av_frame_move_ref(out.get(), picture);
        ready_.push_back(std::move(out));
        return;
    }
    if (!graph_) open(picture);
    // The filter sees only pts, so a picture without one borrows the decoder's estimate.
    if (picture->pts == AV_NOPTS_VALUE) picture->pts = picture->best_effort_timestamp;
    check(av_buffersrc_add_frame(source_, picture));
    drain();
}

void Deinterlacer::finish() {
    if (!graph_) return;
    // A null frame marks the end of the input, which makes the filter release what it holds. The
    // graph accepts nothing after that, so it is closed.
    check(av_buffersrc_add_frame(source_, nullptr));
    drain();
    close();
}

void Deinterlacer::drain() {
    while (true) {
        ff::FramePtr out = ff::makeFrame();
        if (!out) fail(AVERROR(ENOMEM));
        const int rc = av_buffersink_get_frame(sink_, out.get());
        // EAGAIN means the filter wants another picture, EOF that it is flushed; neither is an
        // error.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        check(rc);
        // The filter counts in half ticks (room for a picture per field); the pictures keep the stream's.
        if (out->pts != AV_NOPTS_VALUE) out->pts = av_rescale_q(out->pts, av_buffersink_get_time_base(sink_), timeBase_);
        out->best_effort_timestamp = out->pts;
        ready_.push_back(std::move(out));
    }
}

ff::FramePtr Deinterlacer::take() {
    if (ready_.empty()) return nullptr;
    ff::FramePtr out = std::move(ready_.front());
    ready_.pop_front();
    return out;
}

// Closing without a flush loses the pictures inside the graph; clearing ready_ loses those
// finished but not yet taken.
void Deinterlacer::reset() {
    close();
    ready_.clear();
}

}  // namespace dorvik
