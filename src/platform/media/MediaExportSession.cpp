#include "platform/media/MediaExportSession.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/Mp4EditList.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace dorvik {

namespace {

constexpr int kHdWidth = 1920, kHdHeight = 1080;

struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

MediaError failure(MediaError::Kind kind, const std::string& what, int code = 0) {
    return MediaError(kind, code ? what + ": " + ff::errorText(code) + "." : what + ".");
}

void check(int rc, MediaError::Kind kind, const char* what) {
    if (rc < 0) throw failure(kind, what, rc);
}

const char* typeName(const AVStream* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
}

OutputPtr openOutput(const std::filesystem::path& path) {
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, "mp4", path.c_str()), MediaError::Kind::writeFailed,
          "Cannot create the output");
    OutputPtr out(raw);
    check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), MediaError::Kind::writeFailed,
          ("Cannot write " + path.filename().string()).c_str());
    return out;
}

void copyContainerMetadata(const AVFormatContext* in, AVFormatContext* out) {
    av_dict_copy(&out->metadata, in->metadata, 0);
    // The file-type box is the muxer's to write.
    for (const char* key : {"major_brand", "minor_version", "compatible_brands"}) av_dict_set(&out->metadata, key, nullptr, 0);
}

// Stream metadata (language, handler) and side data; `allSideData` false keeps only the display matrix,
// for re-encoded streams whose coding side data no longer applies.
void copyStreamInfo(const AVStream* in, AVStream* out, bool allSideData) {
    av_dict_copy(&out->metadata, in->metadata, 0);
    av_dict_set(&out->metadata, "encoder", nullptr, 0);
    for (int i = 0; i < in->nb_side_data; ++i) {
        const AVPacketSideData& sd = in->side_data[i];
        if (!allSideData && sd.type != AV_PKT_DATA_DISPLAYMATRIX) continue;
        if (uint8_t* dst = av_stream_new_side_data(out, sd.type, sd.size)) std::memcpy(dst, sd.data, sd.size);
    }
    out->disposition = in->disposition & AV_DISPOSITION_DEFAULT;
}

}  // namespace

std::string_view exportPresetName(ExportPreset preset) {
    switch (preset) {
        case ExportPreset::passthrough: return "Passthrough";
        case ExportPreset::highestQuality: return "HighestQuality";
        case ExportPreset::hd1920x1080: return "1920x1080";
    }
    return {};
}

std::pair<int, int> exportOutputSize(ExportPreset preset, int width, int height) {
    double scale = 1.0;
    if (preset == ExportPreset::hd1920x1080 && width > 0 && height > 0)
        scale = std::min({1.0, double(kHdWidth) / width, double(kHdHeight) / height});
    const auto even = [](double v) { return std::max(2, static_cast<int>(std::lround(v / 2)) * 2); };
    return {even(width * scale), even(height * scale)};
}

struct MediaExportSession::Impl {
    ff::InputPtr input;
    OutputPtr output;
    int64_t rangeStartUs = 0;     // in point, relative to the file's start
    int64_t rangeDurationUs = 0;  // INT64_MAX without a range
    int64_t baseUs = 0;           // the file's own start time
    bool wroteAny = false;
    bool videoPastEnd = false;  // pictures shown after the out point were written and must be cut from the edit

    int64_t offsetIn(AVRational tb) const { return av_rescale_q(baseUs + rangeStartUs, AV_TIME_BASE_Q, tb); }
    int64_t endIn(AVRational tb) const {
        return rangeDurationUs == INT64_MAX ? INT64_MAX : av_rescale_q(rangeDurationUs, AV_TIME_BASE_Q, tb);
    }
};

MediaExportSession::MediaExportSession(const std::filesystem::path& source, ExportPreset preset)
    : impl_(std::make_unique<Impl>()), source_(source), preset_(preset) {
    impl_->input = ff::openInput(source);
}

MediaExportSession::~MediaExportSession() = default;

void MediaExportSession::run() {
    if (output_.empty()) throw MediaError(MediaError::Kind::invalidArgument, "No output file was set.");
    AVFormatContext* ic = impl_->input.get();
    ic->interrupt_callback.callback = [](void* flag) { return static_cast<StopFlag*>(flag)->stopRequested() ? 1 : 0; };
    ic->interrupt_callback.opaque = stop_.get();
    stop_->throwIfStopRequested();

    impl_->baseUs = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t fileDurationUs = ic->duration > 0 ? ic->duration : 0;
    if (range_) {
        const double in = std::max(0.0, range_->start.seconds());
        const double out = range_->end().seconds();
        if (!(out > in)) throw MediaError(MediaError::Kind::invalidArgument, "The time range is empty.");
        if (fileDurationUs > 0 && in * AV_TIME_BASE >= fileDurationUs)
            throw MediaError(MediaError::Kind::invalidArgument, "The time range starts after the end of the source.");
        impl_->rangeStartUs = static_cast<int64_t>(std::llround(in * AV_TIME_BASE));
        impl_->rangeDurationUs = static_cast<int64_t>(std::llround((out - in) * AV_TIME_BASE));
    } else {
        impl_->rangeStartUs = 0;
        impl_->rangeDurationUs = INT64_MAX;
    }
    progress_ = 0;
    try {
        impl_->output = openOutput(output_);
        copyContainerMetadata(ic, impl_->output.get());
        if (preset_ == ExportPreset::passthrough)
            runPassthrough();
        else
            runTranscode();
        if (!impl_->wroteAny) throw MediaError(MediaError::Kind::invalidArgument, "Nothing of the source lies in the time range.");
        check(av_write_trailer(impl_->output.get()), MediaError::Kind::writeFailed, "Cannot finish the output");
        impl_->output.reset();
        if (impl_->videoPastEnd) mp4_edit_list::limitVideoPresentation(output_, impl_->rangeDurationUs);
    } catch (...) {
        impl_->output.reset();
        std::error_code ec;
        std::filesystem::remove(output_, ec);
        stop_->throwIfStopRequested();
        throw;
    }
    progress_ = 1;
}

void MediaExportSession::runPassthrough() {
    AVFormatContext* ic = impl_->input.get();
    AVFormatContext* oc = impl_->output.get();
    const std::string file = source_.filename().string();

    struct Map {
        int out = -1;
        bool video = false, seenKey = false, done = false;
        int64_t offset = 0, end = INT64_MAX;
    };
    std::vector<Map> map(ic->nb_streams);
    int mapped = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (!ff::isMediaTrack(st)) {
            st->discard = AVDISCARD_ALL;
            continue;
        }
        const AVCodecParameters* par = st->codecpar;
        if (avformat_query_codec(oc->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            throw MediaError(MediaError::Kind::unsupportedStream,
                             std::string("The ") + avcodec_get_name(par->codec_id) + " " + typeName(st) +
                                 " of " + file + " cannot be carried in an MP4 file without re-encoding.");
        }
        AVStream* os = avformat_new_stream(oc, nullptr);
        if (!os) throw MediaError(MediaError::Kind::writeFailed, "Cannot add a stream to the output.");
        check(avcodec_parameters_copy(os->codecpar, par), MediaError::Kind::writeFailed, "Cannot copy the stream");
        // Keep the sample description ('hvc1' rather than 'hev1') when MP4 knows it for this codec.
        os->codecpar->codec_tag =
            par->codec_tag && av_codec_get_id(oc->oformat->codec_tag, par->codec_tag) == par->codec_id ? par->codec_tag : 0;
        os->time_base = st->time_base;
        copyStreamInfo(st, os, true);
        map[i] = {os->index, par->codec_type == AVMEDIA_TYPE_VIDEO, false, false, impl_->offsetIn(st->time_base),
                  impl_->endIn(st->time_base)};
        ++mapped;
    }
    if (!mapped) throw MediaError(MediaError::Kind::invalidArgument, file + " has no audio or video to export.");
    check(avformat_write_header(oc, nullptr), MediaError::Kind::writeFailed, "Cannot start the output");

    if (impl_->rangeStartUs > 0)
        av_seek_frame(ic, -1, impl_->baseUs + impl_->rangeStartUs, AVSEEK_FLAG_BACKWARD);

    const double total = impl_->rangeDurationUs != INT64_MAX ? impl_->rangeDurationUs / double(AV_TIME_BASE)
                                                             : std::max(ic->duration, int64_t(1)) / double(AV_TIME_BASE);
    ff::PacketPtr pkt = ff::makePacket();
    int open = mapped;
    while (open > 0) {
        stop_->throwIfStopRequested();
        const int rc = av_read_frame(ic, pkt.get());
        if (rc == AVERROR_EOF) break;
        check(rc, MediaError::Kind::decodeFailed, ("Cannot read " + file).c_str());
        Map& m = map[pkt->stream_index];
        if (m.out < 0 || m.done) {
            av_packet_unref(pkt.get());
            continue;
        }
        const AVRational tb = ic->streams[pkt->stream_index]->time_base;
        const int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts - m.offset : AV_NOPTS_VALUE;
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts - m.offset : dts;
        bool keep = true;
        if (dts != AV_NOPTS_VALUE && dts >= m.end) {
            // Decoding order has passed the out point: nothing later can be shown inside the range.
            m.done = true;
            --open;
            keep = false;
        } else if (pts != AV_NOPTS_VALUE && pts >= m.end && (!m.video || dts == AV_NOPTS_VALUE)) {
            keep = false;
        } else if (m.video) {
            // A B-frame shown before the out point may be predicted from a picture shown after it, which is
            // decoded first: every picture decoded before the out point is kept, and the edit list hides those
            // shown after it.
            if (!m.seenKey && !(pkt->flags & AV_PKT_FLAG_KEY)) keep = false;
            m.seenKey = m.seenKey || keep;
            if (keep && pts != AV_NOPTS_VALUE && (pts >= m.end || pts + pkt->duration > m.end))
                impl_->videoPastEnd = true;
        } else if (pts != AV_NOPTS_VALUE && pts + pkt->duration <= 0) {
            keep = false;  // sound that ends before the in point
        }
        if (!keep) {
            av_packet_unref(pkt.get());
            continue;
        }
        if (dts != AV_NOPTS_VALUE && total > 0)
            progress_ = static_cast<float>(std::clamp(dts * av_q2d(tb) / total, 0.0, 0.99));
        pkt->pts = pts;
        pkt->dts = dts;
        pkt->pos = -1;
        pkt->stream_index = m.out;
        av_packet_rescale_ts(pkt.get(), tb, oc->streams[m.out]->time_base);
        check(av_interleaved_write_frame(oc, pkt.get()), MediaError::Kind::writeFailed, "Cannot write the output");
        impl_->wroteAny = true;
    }
}

void MediaExportSession::runTranscode() {
    AVFormatContext* ic = impl_->input.get();
    AVFormatContext* oc = impl_->output.get();
    const std::string file = source_.filename().string();
    const bool globalHeader = oc->oformat->flags & AVFMT_GLOBALHEADER;

    int vIn = -1, aIn = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        const bool media = ff::isMediaTrack(st);
        if (media && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && vIn < 0)
            vIn = static_cast<int>(i);
        else if (media && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && aIn < 0)
            aIn = static_cast<int>(i);
        else
            st->discard = AVDISCARD_ALL;
    }
    if (vIn < 0 && aIn < 0) throw MediaError(MediaError::Kind::invalidArgument, file + " has no audio or video to export.");

    // Video: decode, fit, filter, encode to H.264 High.
    struct Video {
        AVStream* ist = nullptr;
        AVStream* ost = nullptr;
        ff::CodecPtr dec, enc;
        ff::Scaler toRgb, toYuv;
        ff::FramePtr rgb, yuv, pending;
        int64_t offset = 0, end = INT64_MAX;
        bool done = false, emitted = false;
        AVPixelFormat rgbFormat = AV_PIX_FMT_RGBA;
    } v;
    if (vIn >= 0) {
        v.ist = ic->streams[vIn];
        v.dec = ff::openDecoder(v.ist, threads_);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) throw MediaError(MediaError::Kind::encodeFailed, "The H.264 encoder is not available.");
        v.enc.reset(avcodec_alloc_context3(codec));
        const auto [w, h] = exportOutputSize(preset_, v.dec->width, v.dec->height);
        v.enc->width = w;
        v.enc->height = h;
        v.enc->pix_fmt = AV_PIX_FMT_YUV420P;
        v.enc->time_base = v.ist->time_base;
        v.enc->framerate = av_guess_frame_rate(ic, v.ist, nullptr);
        v.enc->sample_aspect_ratio = v.dec->sample_aspect_ratio;
        v.enc->color_primaries = v.dec->color_primaries;
        v.enc->color_trc = v.dec->color_trc;
        v.enc->colorspace = v.dec->colorspace;
        v.enc->color_range = v.dec->color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        v.enc->thread_count = threads_;
        if (globalHeader) v.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "preset", "medium", 0);
        av_dict_set(&opts, "crf", "18", 0);
        av_dict_set(&opts, "profile", "high", 0);
        const int rc = avcodec_open2(v.enc.get(), codec, &opts);
        av_dict_free(&opts);
        check(rc, MediaError::Kind::encodeFailed, "Cannot open the H.264 encoder");
        v.ost = avformat_new_stream(oc, nullptr);
        check(avcodec_parameters_from_context(v.ost->codecpar, v.enc.get()), MediaError::Kind::encodeFailed,
              "Cannot set up the video stream");
        v.ost->time_base = v.enc->time_base;
        v.ost->avg_frame_rate = v.enc->framerate;
        copyStreamInfo(v.ist, v.ost, false);
        v.offset = impl_->offsetIn(v.ist->time_base);
        v.end = impl_->endIn(v.ist->time_base);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(v.dec->pix_fmt);
        v.rgbFormat = desc && desc->comp[0].depth > 8 ? AV_PIX_FMT_RGBA64LE : AV_PIX_FMT_RGBA;
    }

    // Audio: decode, trim to the sample, resample to planar float, encode to AAC in whole frames.
    struct Audio {
        AVStream* ist = nullptr;
        AVStream* ost = nullptr;
        ff::CodecPtr dec, enc;
        ff::SwrPtr swr;
        std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
        int64_t startSample = 0, endSample = INT64_MAX, nextPts = 0;
        bool done = false;
    } a;
    if (aIn >= 0) {
        a.ist = ic->streams[aIn];
        a.dec = ff::openDecoder(a.ist, threads_);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) throw MediaError(MediaError::Kind::encodeFailed, "The AAC encoder is not available.");
        a.enc.reset(avcodec_alloc_context3(codec));
        int rate = a.dec->sample_rate;
        bool supported = false;
        for (const int* r = codec->supported_samplerates; r && *r; ++r) supported = supported || *r == rate;
        if (!supported) rate = 48000;
        a.enc->sample_rate = rate;
        a.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        if (a.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&a.enc->ch_layout, std::max(1, a.dec->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&a.enc->ch_layout, &a.dec->ch_layout);
        a.enc->bit_rate = 96000LL * a.enc->ch_layout.nb_channels;
        a.enc->time_base = AVRational{1, rate};
        a.enc->thread_count = threads_;
        if (globalHeader) a.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(a.enc.get(), codec, nullptr), MediaError::Kind::encodeFailed, "Cannot open the AAC encoder");
        a.ost = avformat_new_stream(oc, nullptr);
        check(avcodec_parameters_from_context(a.ost->codecpar, a.enc.get()), MediaError::Kind::encodeFailed,
              "Cannot set up the audio stream");
        a.ost->time_base = a.enc->time_base;
        copyStreamInfo(a.ist, a.ost, false);
        AVChannelLayout inLayout{};
        if (a.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, std::max(1, a.dec->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&inLayout, &a.dec->ch_layout);
        SwrContext* swr = nullptr;
        const int src = swr_alloc_set_opts2(&swr, &a.enc->ch_layout, a.enc->sample_fmt, rate, &inLayout,
                                            a.dec->sample_fmt, a.dec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        a.swr.reset(swr);
        check(src < 0 ? src : swr_init(swr), MediaError::Kind::encodeFailed, "Cannot set up the audio conversion");
        a.fifo.reset(av_audio_fifo_alloc(a.enc->sample_fmt, a.enc->ch_layout.nb_channels, 4096));
        const AVRational srcRate{1, a.dec->sample_rate};
        a.startSample = av_rescale_q(impl_->baseUs + impl_->rangeStartUs, AV_TIME_BASE_Q, srcRate);
        a.endSample = impl_->rangeDurationUs == INT64_MAX ? INT64_MAX
                                                          : av_rescale_q(impl_->rangeDurationUs, AV_TIME_BASE_Q, srcRate);
    }
    check(avformat_write_header(oc, nullptr), MediaError::Kind::writeFailed, "Cannot start the output");

    const double total = impl_->rangeDurationUs != INT64_MAX ? impl_->rangeDurationUs / double(AV_TIME_BASE)
                                                             : std::max(ic->duration, int64_t(1)) / double(AV_TIME_BASE);
    const auto report = [&](double seconds) {
        if (total > 0) progress_ = static_cast<float>(std::clamp(seconds / total, double(progress_.load()), 0.99));
    };

    ff::PacketPtr outPkt = ff::makePacket();
    const auto drain = [&](AVCodecContext* enc, AVStream* ost) {
        while (true) {
            const int rc = avcodec_receive_packet(enc, outPkt.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            check(rc, MediaError::Kind::encodeFailed, "Encoding failed");
            outPkt->stream_index = ost->index;
            av_packet_rescale_ts(outPkt.get(), enc->time_base, ost->time_base);
            check(av_interleaved_write_frame(oc, outPkt.get()), MediaError::Kind::writeFailed, "Cannot write the output");
            impl_->wroteAny = true;
        }
    };

    const auto encodeVideo = [&](AVFrame* frame, int64_t pts) {
        AVFrame* send = frame;
        const bool resize = frame->width != v.enc->width || frame->height != v.enc->height;
        if (filter_ || resize || frame->format != AV_PIX_FMT_YUV420P) {
            if (!v.yuv) {
                v.yuv = ff::makeFrame();
                v.yuv->format = AV_PIX_FMT_YUV420P;
                v.yuv->width = v.enc->width;
                v.yuv->height = v.enc->height;
                check(av_frame_get_buffer(v.yuv.get(), 0), MediaError::Kind::encodeFailed, "Out of memory");
            }
            check(av_frame_make_writable(v.yuv.get()), MediaError::Kind::encodeFailed, "Out of memory");
            if (filter_) {
                if (!v.rgb) {
                    v.rgb = ff::makeFrame();
                    v.rgb->format = v.rgbFormat;
                    v.rgb->width = v.enc->width;
                    v.rgb->height = v.enc->height;
                    check(av_frame_get_buffer(v.rgb.get(), 0), MediaError::Kind::encodeFailed, "Out of memory");
                }
                v.toRgb.convert(frame, v.rgb.get());
                VideoFrame vf;
                vf.format = v.rgbFormat == AV_PIX_FMT_RGBA ? VideoFrame::Format::rgba8 : VideoFrame::Format::rgba16;
                vf.width = v.rgb->width;
                vf.height = v.rgb->height;
                vf.data = v.rgb->data[0];
                vf.bytesPerLine = v.rgb->linesize[0];
                vf.time = ff::toMediaTime(pts, v.ist->time_base);
                filter_(vf);
                v.rgb->colorspace = frame->colorspace;
                v.rgb->color_range = frame->color_range;
                v.toYuv.convert(v.rgb.get(), v.yuv.get());
            } else {
                v.toYuv.convert(frame, v.yuv.get());
            }
            send = v.yuv.get();
        }
        send->pts = pts;
        send->pict_type = AV_PICTURE_TYPE_NONE;
        check(avcodec_send_frame(v.enc.get(), send), MediaError::Kind::encodeFailed, "Encoding failed");
        drain(v.enc.get(), v.ost);
        v.emitted = true;
        report(pts * av_q2d(v.ist->time_base));
    };

    const auto handleVideoFrame = [&](AVFrame* frame) {
        if (v.done) return;
        const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        const int64_t rel = ts - v.offset;
        if (rel < 0) {
            // Before the in point: keep the latest, it is the picture showing at the in point.
            v.pending.reset(av_frame_clone(frame));
            return;
        }
        if (rel >= v.end) {
            v.done = true;
            return;
        }
        if (v.pending && rel > 0) encodeVideo(v.pending.get(), 0);
        v.pending.reset();
        encodeVideo(frame, rel);
    };

    ff::FramePtr fifoFrame;
    const auto encodeAudioFromFifo = [&](bool flush) {
        const int frameSize = a.enc->frame_size > 0 ? a.enc->frame_size : 1024;
        while (av_audio_fifo_size(a.fifo.get()) >= frameSize || (flush && av_audio_fifo_size(a.fifo.get()) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(a.fifo.get()));
            fifoFrame = ff::makeFrame();
            fifoFrame->nb_samples = n;
            fifoFrame->format = a.enc->sample_fmt;
            fifoFrame->sample_rate = a.enc->sample_rate;
            av_channel_layout_copy(&fifoFrame->ch_layout, &a.enc->ch_layout);
            check(av_frame_get_buffer(fifoFrame.get(), 0), MediaError::Kind::encodeFailed, "Out of memory");
            av_audio_fifo_read(a.fifo.get(), reinterpret_cast<void**>(fifoFrame->data), n);
            fifoFrame->pts = a.nextPts;
            a.nextPts += n;
            check(avcodec_send_frame(a.enc.get(), fifoFrame.get()), MediaError::Kind::encodeFailed, "Encoding failed");
            drain(a.enc.get(), a.ost);
        }
    };

    const auto resampleInto = [&](const uint8_t** in, int count) {
        const int outMax = swr_get_out_samples(a.swr.get(), count);
        if (outMax <= 0) return;
        uint8_t** planes = nullptr;
        int lines = 0;
        check(av_samples_alloc_array_and_samples(&planes, &lines, a.enc->ch_layout.nb_channels, outMax,
                                                 a.enc->sample_fmt, 0),
              MediaError::Kind::encodeFailed, "Out of memory");
        const int got = swr_convert(a.swr.get(), planes, outMax, in, count);
        if (got > 0) av_audio_fifo_write(a.fifo.get(), reinterpret_cast<void**>(planes), got);
        av_freep(&planes[0]);
        av_freep(&planes);
        check(got, MediaError::Kind::encodeFailed, "Audio conversion failed");
    };

    const auto handleAudioFrame = [&](AVFrame* frame) {
        if (a.done) return;
        const int rate = a.dec->sample_rate;
        int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        const int64_t first = ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts, a.ist->time_base, AVRational{1, rate}) - a.startSample;
        int64_t skip = std::max<int64_t>(0, -first);
        int64_t keep = std::min<int64_t>(frame->nb_samples, a.endSample == INT64_MAX ? frame->nb_samples : a.endSample - first);
        if (keep <= skip) {
            if (first >= a.endSample) a.done = true;
            return;
        }
        const int channels = frame->ch_layout.nb_channels;
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        const int bps = av_get_bytes_per_sample(fmt);
        const bool planar = av_sample_fmt_is_planar(fmt);
        std::vector<const uint8_t*> in(planar ? channels : 1);
        for (size_t c = 0; c < in.size(); ++c)
            in[c] = frame->extended_data[c] + skip * bps * (planar ? 1 : channels);
        resampleInto(in.data(), static_cast<int>(keep - skip));
        encodeAudioFromFifo(false);
        report((first + keep) / double(rate));
        if (first + frame->nb_samples >= a.endSample) a.done = true;
    };

    if (impl_->rangeStartUs > 0) av_seek_frame(ic, -1, impl_->baseUs + impl_->rangeStartUs, AVSEEK_FLAG_BACKWARD);

    ff::PacketPtr pkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    const auto receiveAll = [&](AVCodecContext* dec, const auto& handle) {
        while (true) {
            const int rc = avcodec_receive_frame(dec, frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            check(rc, MediaError::Kind::decodeFailed, "Decoding failed");
            handle(frame.get());
            av_frame_unref(frame.get());
        }
    };
    const auto sendPacket = [&](AVCodecContext* dec, AVPacket* p) {
        // A damaged packet costs its own pictures or samples, not the export.
        const int rc = avcodec_send_packet(dec, p);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA && rc != AVERROR_EOF)
            check(rc, MediaError::Kind::decodeFailed, "Decoding failed");
    };

    while ((vIn < 0 || v.done) ? !(aIn < 0 || a.done) : true) {
        stop_->throwIfStopRequested();
        const int rc = av_read_frame(ic, pkt.get());
        if (rc == AVERROR_EOF) break;
        check(rc, MediaError::Kind::decodeFailed, ("Cannot read " + file).c_str());
        if (pkt->stream_index == vIn && !v.done) {
            sendPacket(v.dec.get(), pkt.get());
            receiveAll(v.dec.get(), handleVideoFrame);
        } else if (pkt->stream_index == aIn && !a.done) {
            sendPacket(a.dec.get(), pkt.get());
            receiveAll(a.dec.get(), handleAudioFrame);
        }
        av_packet_unref(pkt.get());
    }
    stop_->throwIfStopRequested();

    if (vIn >= 0) {
        if (!v.done) {
            sendPacket(v.dec.get(), nullptr);
            receiveAll(v.dec.get(), handleVideoFrame);
        }
        if (!v.emitted && v.pending) encodeVideo(v.pending.get(), 0);  // the range lies inside one picture
        check(avcodec_send_frame(v.enc.get(), nullptr), MediaError::Kind::encodeFailed, "Encoding failed");
        drain(v.enc.get(), v.ost);
    }
    if (aIn >= 0) {
        if (!a.done) {
            sendPacket(a.dec.get(), nullptr);
            receiveAll(a.dec.get(), handleAudioFrame);
        }
        resampleInto(nullptr, 0);  // what the resampler still holds
        encodeAudioFromFifo(true);
        check(avcodec_send_frame(a.enc.get(), nullptr), MediaError::Kind::encodeFailed, "Encoding failed");
        drain(a.enc.get(), a.ost);
    }
}

}  // namespace dorvik
