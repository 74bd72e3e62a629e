#pragma once
// Private to the media layer: turns the interlaced pictures of one video stream into whole pictures before
// anything draws, scales, grades or encodes them. Two fields woven into one picture show as combs wherever
// something moves, and a scale or a crop enlarges them; each picture here is rebuilt from its first field with
// the other field's lines interpolated from both fields and the neighbouring pictures (FFmpeg's bwdif). One
// picture comes out for each that goes in, at the same time, so times, counts and frame steps stay those of the
// stream. Progressive pictures pass untouched and, until the first interlaced picture, without any delay.
#include "platform/media/FFmpeg.h"

#include <deque>

struct AVFilterGraph;
struct AVFilterContext;

namespace dorvik {

class Deinterlacer {
public:
    // `stream` tells the field order where the pictures themselves do not; `threads` as for a decoder (0: FFmpeg
    // chooses).
    explicit Deinterlacer(const AVStream* stream, int threads = 0);
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer&) = delete;
    Deinterlacer& operator=(const Deinterlacer&) = delete;

    // Takes over a decoded picture's reference (`picture` is left empty). The pictures ready since come out of
    // take(), in order: interpolating a picture needs the next one, so an interlaced picture comes out one push
    // later.
    void push(AVFrame* picture);
    // The end of the stream: the picture held back comes out too.
    void finish();
    // The next picture ready, or null.
    ff::FramePtr take();
    // Forgets what is held back (after a seek).
    void reset();

private:
    void open(const AVFrame* picture);
    void close();
    void drain();

    AVFieldOrder fieldOrder_;
    AVRational timeBase_;
    int threads_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
    std::deque<ff::FramePtr> ready_;
};

}  // namespace dorvik
