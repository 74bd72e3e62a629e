#include "platform/media/MediaExportSession.h"

#include "platform/SerialExecutor.h"
#include "platform/media/AudioLane.h"
#include "platform/media/BlockingQueue.h"
#include "platform/media/Deinterlacer.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/KeyframeReader.h"
#include "platform/media/Mp4EditList.h"
#include "platform/media/Muxer.h"
#include "platform/media/PictureTally.h"
#include "platform/media/ShownFrame.h"
#include "platform/media/Timecode.h"
#include "platform/media/TranscodePicture.h"
#include "platform/media/TranscodeWindow.h"
#include "platform/media/TransportClock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace dorvik {

namespace {

constexpr int kHdWidth = 1920, kHdHeight = 1080;
// Pictures from a keyframe to an in point from which a pass-through's check of its in point decodes on frame threads,
// and how many unless the session is given a number: more gain the run little, and an export checks several trims at
// once.
constexpr int kThreadedRun = 24;
constexpr int kCheckThreads = 4;

struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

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

using ff::copyStreamInfo;
using ff::decodePacket;
using ff::SideData;

// The time scale the MP4 writer gives a picture track of time base `tb`: its denominator, doubled to 10000 at least.
int pictureTrackTimescale(AVRational tb) {
    int64_t scale = std::max(tb.den, 1);
    while (scale < 10000) scale *= 2;
    return static_cast<int>(std::min<int64_t>(scale, INT32_MAX));
}

// The PID of the program clock of the program that carries `stream`; -1 when the container names none.
int clockPid(const AVFormatContext* ic, int stream) {
    for (unsigned p = 0; p < ic->nb_programs; ++p) {
        const AVProgram* program = ic->programs[p];
        for (unsigned i = 0; i < program->nb_stream_indexes; ++i)
            if (static_cast<int>(program->stream_index[i]) == stream && program->pcr_pid > 0) return program->pcr_pid;
    }
    return -1;
}

// True when `lanes` still take sound.
bool anyOpen(const std::vector<std::unique_ptr<AudioLane>>& lanes) {
    return std::any_of(lanes.begin(), lanes.end(), [](const auto& lane) { return !lane->done(); });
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

PictureFit exportPictureFit(ExportPreset preset) {
    return preset == ExportPreset::hd1920x1080 ? PictureFit::inside(kHdWidth, kHdHeight, true)
                                               : PictureFit::inside(0, 0, true);
}

std::pair<int, int> exportOutputSize(ExportPreset preset, int width, int height) {
    return exportPictureFit(preset).apply(width, height);
}

struct MediaExportSession::Impl {
    ff::InputPtr input;
    std::optional<KeyframeReader> reader;  // the source's packets from the range on
    OutputPtr output;
    int64_t rangeStartUs = 0;     // in point, relative to the file's start
    int64_t rangeDurationUs = 0;  // INT64_MAX without a range
    int64_t baseUs = 0;           // the file's own start time
    bool wroteAny = false;
    bool videoPastEnd = false;  // pictures shown after the out point were written and must be cut from the edit
    int pictureStream = -1;     // the source's picture, when it has one
    std::optional<PictureTally> pictures;

    int64_t offsetIn(AVRational tb) const { return av_rescale_q(baseUs + rangeStartUs, AV_TIME_BASE_Q, tb); }
    int64_t endIn(AVRational tb) const {
        return rangeDurationUs == INT64_MAX ? INT64_MAX : av_rescale_q(rangeDurationUs, AV_TIME_BASE_Q, tb);
    }
    // The range's length in ticks of the picture stream (or of the sound, without a picture): exact where the
    // picture's own times are.
    MediaTime rangeLength() const {
        const int stream = shown_frame::timingStream(input.get());
        const AVRational tb = stream >= 0 ? input->streams[stream]->time_base : AV_TIME_BASE_Q;
        return MediaTime(endIn(tb) * tb.num, tb.den);
    }
    // The range as the re-encoding lanes take it, reporting into `progress`.
    TranscodeWindow window(std::atomic<float>* progress) const {
        TranscodeWindow w;
        w.baseUs = baseUs;
        w.startUs = rangeStartUs;
        w.durationUs = rangeDurationUs;
        w.totalSeconds = rangeDurationUs != INT64_MAX ? rangeDurationUs / double(AV_TIME_BASE)
                                                      : std::max(input->duration, int64_t(1)) / double(AV_TIME_BASE);
        w.progress = progress;
        return w;
    }
    // Starts the tally of the range's pictures, those the reader had to leave out among them. `decoded`: the
    // pictures are decoded, not copied.
    void tallyPictures(bool decoded) {
        const int stream = shown_frame::timingStream(input.get());
        if (stream < 0 || input->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return;
        const AVStream* st = input->streams[stream];
        const int64_t first = offsetIn(st->time_base), length = endIn(st->time_base);
        pictureStream = stream;
        // A container read without an index (a transport stream) gives no packet for a picture it lost.
        const bool indexless = input->iformat->flags & AVFMT_TS_DISCONT;
        PictureTally::ClockRestarts restarts;
        if (indexless)
            restarts = [url = std::string(input->url), clock = clockPid(input.get(), stream)](
                           int64_t from, int64_t to) { return transport_clock::restartsBetween(url, clock, from, to); };
        pictures.emplace(st, first, length == INT64_MAX ? INT64_MAX : first + length, decoded, indexless,
                         std::move(restarts));
        for (const int64_t start : reader->undecodable()) pictures->heldUndecodable(start);
    }
    void held(const AVPacket* packet) {
        if (packet->stream_index == pictureStream) pictures->held(packet);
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
        // From the picture shown at the in point to the one before the picture shown at the out point.
        shown_frame::Trim trim = shown_frame::trim(ic, *range_, impl_->baseUs);
        impl_->rangeStartUs = trim.startUs;
        impl_->rangeDurationUs = trim.durationUs;
        impl_->reader.emplace(std::move(trim.reader));
    } else {
        impl_->rangeStartUs = 0;
        impl_->rangeDurationUs = INT64_MAX;
        impl_->reader.emplace(ic);
    }
    impl_->tallyPictures(preset_ != ExportPreset::passthrough);
    notes_.clear();
    progress_ = 0;
    try {
        impl_->output = openOutput(output_);
        copyContainerMetadata(ic, impl_->output.get());
        std::optional<int64_t> inPointUs;
        if (range_) inPointUs = impl_->baseUs + impl_->rangeStartUs;
        timecode::carryOver(ic, impl_->output.get(), inPointUs);
        if (preset_ == ExportPreset::passthrough)
            runPassthrough();
        else
            runTranscode();
        if (!impl_->wroteAny) throw MediaError(MediaError::Kind::invalidArgument, "Nothing of the source lies in the time range.");
        if (impl_->pictures) {
            // An output of a clip with a picture holds every picture a decoder gives, or it is not written.
            const std::string file = source_.filename().string();
            if (std::optional<std::string> leftOut = impl_->pictures->check(file, !range_))
                notes_.insert(notes_.begin(), std::move(*leftOut));
            if (range_ && impl_->reader->shownStart() == AV_NOPTS_VALUE && impl_->reader->undecodable().empty())
                throw MediaError(MediaError::Kind::decodeFailed,
                                 "The picture at the in point of " + file + " cannot be read.");
        }
        // A pass-through's timecode track runs over the pictures written before the in point too.
        const bool timecodeTrack = range_ && preset_ == ExportPreset::passthrough &&
                                   av_dict_get(impl_->output->metadata, "timecode", nullptr, 0);
        check(av_write_trailer(impl_->output.get()), MediaError::Kind::writeFailed, "Cannot finish the output");
        impl_->output.reset();
        if (impl_->videoPastEnd || timecodeTrack) mp4_edit_list::limitVideoPresentation(output_, impl_->rangeLength());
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
    // Sound MP4 cannot carry as it is (PCM) is re-encoded to ALAC, which decodes to the very same samples.
    const TranscodeWindow window = impl_->window(&progress_);
    Muxer mux(oc, impl_->wroteAny);
    std::vector<std::unique_ptr<AudioLane>> lossless;
    std::vector<AudioLane*> laneOf(ic->nb_streams, nullptr);
    int mapped = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (!ff::isMediaTrack(st)) {
            st->discard = AVDISCARD_ALL;
            continue;
        }
        const AVCodecParameters* par = st->codecpar;
        if (avformat_query_codec(oc->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            if (par->codec_type == AVMEDIA_TYPE_AUDIO && AudioLane::fitsLossless(st)) {
                lossless.push_back(std::make_unique<AudioLane>(ic, oc, static_cast<int>(i), AudioLane::Codec::alac,
                                                               encoding_, threads_, window, mux));
                laneOf[i] = lossless.back().get();
                continue;
            }
            throw MediaError(MediaError::Kind::unsupportedStream,
                             std::string("The ") + avcodec_get_name(par->codec_id) + " " + typeName(st) + " of " +
                                 file + " cannot be carried in an MP4 file without re-encoding. Export Processed "
                                        "(Accurate transcode in a hand-off) writes such a clip.");
        }
        AVStream* os = avformat_new_stream(oc, nullptr);
        if (!os) throw MediaError(MediaError::Kind::writeFailed, "Cannot add a stream to the output.");
        check(avcodec_parameters_copy(os->codecpar, par), MediaError::Kind::writeFailed, "Cannot copy the stream");
        // Keep the sample description ('hvc1' rather than 'hev1') when MP4 knows it for this codec.
        os->codecpar->codec_tag =
            par->codec_tag && av_codec_get_id(oc->oformat->codec_tag, par->codec_tag) == par->codec_id ? par->codec_tag : 0;
        os->time_base = st->time_base;
        os->avg_frame_rate = st->avg_frame_rate;  // the timecode track counts at it
        copyStreamInfo(st, os, SideData::all);
        map[i] = {os->index, par->codec_type == AVMEDIA_TYPE_VIDEO, false, false, impl_->offsetIn(st->time_base),
                  impl_->endIn(st->time_base)};
        ++mapped;
    }
    if (!mapped && lossless.empty())
        throw MediaError(MediaError::Kind::invalidArgument, file + " has no audio or video to export.");
    // Edits count in the movie's time scale; at the picture's own, a trim ends exactly at its out point, where
    // milliseconds would show a sliver of the picture after it at 23.976 or 29.97 pictures a second.
    if (impl_->pictureStream >= 0 && map[impl_->pictureStream].out >= 0)
        check(av_opt_set_int(oc->priv_data, "movie_timescale",
                             pictureTrackTimescale(ic->streams[impl_->pictureStream]->time_base), 0),
              MediaError::Kind::writeFailed, "Cannot set up the output");
    check(avformat_write_header(oc, nullptr), MediaError::Kind::writeFailed, "Cannot start the output");

    const double total = window.totalSeconds;
    ff::PacketPtr pkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    // Which copied pictures a decoder gives is known only by decoding them: the picture packets written are decoded
    // up to the first picture of the range the decoder gives, so that one it cannot give at the in point, or a range
    // without any, is told.
    const int picture = impl_->pictureStream;
    ff::CodecPtr probe;
    if (picture >= 0 && map[picture].out >= 0) {
        // Frame threads where the run from the keyframe to the in point is long; one thread for a short run, which
        // takes less time than threads take to start, and frame threads would hold back its first picture. The check
        // never looks at the pixels: filtering them only sharpens what it drops. A stream this build has no decoder
        // for is still copied, as it always was, unchecked.
        const AVStream* st = ic->streams[picture];
        const int64_t key = impl_->reader->keyframeStart();
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        const bool longRun = key != AV_NOPTS_VALUE && rate.num > 0 && rate.den > 0 &&
                             av_compare_ts(map[picture].offset - key, st->time_base, kThreadedRun, av_inv_q(rate)) >= 0;
        try {
            probe = longRun ? ff::openDecoder(st, threads_ > 0 ? threads_ : kCheckThreads, true)
                            : ff::openDecoder(st, 1, false);
            probe->skip_loop_filter = AVDISCARD_ALL;
        } catch (const MediaError&) {
        }
    }
    const bool probed = probe != nullptr;
    int64_t firstGiven = AV_NOPTS_VALUE;
    const auto look = [&](AVFrame* f) {
        const int64_t start = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        const Map& m = map[picture];
        impl_->pictures->gave(start);
        if (firstGiven == AV_NOPTS_VALUE && start != AV_NOPTS_VALUE && start >= m.offset && start - m.offset < m.end)
            firstGiven = start;
    };
    // A damaged packet costs its own picture, not the export, nor the packets after it: a packet the decoder cannot
    // take yet is given again once its pictures are taken.
    const auto decode = [&](const AVPacket* packet) {
        for (int tries = 0; tries < 64; ++tries) {
            const int sent = avcodec_send_packet(probe.get(), packet);
            int rc = 0;
            for (int failed = 0; failed < 64 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF;) {
                rc = avcodec_receive_frame(probe.get(), frame.get());
                if (rc >= 0) {
                    look(frame.get());
                    av_frame_unref(frame.get());
                } else if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
                    ++failed;
                }
            }
            if (sent != AVERROR(EAGAIN)) return;
        }
    };
    int open = mapped;
    while (open > 0 || anyOpen(lossless)) {
        stop_->throwIfStopRequested();
        const int rc = impl_->reader->read(pkt.get());
        if (rc == AVERROR_EOF) break;
        check(rc, MediaError::Kind::decodeFailed, ("Cannot read " + file).c_str());
        const auto index = static_cast<size_t>(pkt->stream_index);
        if (index >= map.size()) {  // a stream that appeared after the header was read is not written
            av_packet_unref(pkt.get());
            continue;
        }
        impl_->held(pkt.get());
        if (AudioLane* lane = laneOf[index]; lane && !lane->done())
            decodePacket(lane->decoder(), pkt.get(), frame.get(), [lane](AVFrame* f) { lane->handle(f); });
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
        if (pkt->stream_index == picture) {
            if (pts != AV_NOPTS_VALUE) impl_->pictures->got(pts + m.offset);
            if (probe) decode(pkt.get());
            if (firstGiven != AV_NOPTS_VALUE) probe.reset();
        }
        pkt->pts = pts;
        pkt->dts = dts;
        pkt->pos = -1;
        pkt->stream_index = m.out;
        av_packet_rescale_ts(pkt.get(), tb, oc->streams[m.out]->time_base);
        check(av_interleaved_write_frame(oc, pkt.get()), MediaError::Kind::writeFailed, "Cannot write the output");
        impl_->wroteAny = true;
    }
    for (const auto& lane : lossless) lane->finish(frame.get());
    if (probe) decode(nullptr);
    if (impl_->pictures && probed) impl_->pictures->decodedUntil(firstGiven != AV_NOPTS_VALUE ? firstGiven : INT64_MAX);
}

namespace {

// The transcode runs in stages: open (the streams it takes), decode (packets into pictures and sound), the
// picture recipe, encode (H.264, AAC), mux (packets into the file) and audio (trim, resample, whole frames).

// Open: the first video stream and every audio stream (or only the first, where the encoding asks), each sound
// its own track; every other stream is skipped unread.
struct TranscodeStreams {
    int video = -1;
    std::vector<int> audio;
};

TranscodeStreams chooseStreams(AVFormatContext* ic, const std::string& file, const TranscodeEncoding& encoding) {
    TranscodeStreams s;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        const bool media = ff::isMediaTrack(st);
        if (media && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && s.video < 0)
            s.video = static_cast<int>(i);
        else if (encoding.audio && media && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                 (encoding.everyAudioTrack || s.audio.empty()))
            s.audio.push_back(static_cast<int>(i));
        else
            st->discard = AVDISCARD_ALL;
    }
    if (s.video < 0 && s.audio.empty())
        throw MediaError(MediaError::Kind::invalidArgument, file + " has no audio or video to export.");
    return s;
}

// Encode: hands pictures to an encoder and writes what it makes, on a worker of its own, so that the next
// pictures are decoded and drawn while the encoder takes this one (it waits for its own threads when they are
// all busy). A failure ends the work and is thrown by the next push or by finish().
class EncoderFeed {
public:
    EncoderFeed(AVCodecContext* enc, AVStream* ost, Muxer& mux) : enc_(enc), ost_(ost), mux_(mux) {
        worker_.emplace("Encode");
        worker_->post([this] { loop(); });
    }
    ~EncoderFeed() {
        queue_.close();
        worker_.reset();  // waits for the loop to end
    }
    EncoderFeed(const EncoderFeed&) = delete;
    EncoderFeed& operator=(const EncoderFeed&) = delete;

    void push(ff::FramePtr picture) {
        try {
            queue_.push(std::move(picture), *never_);
        } catch (const TaskCancelled&) {
            if (failure_) std::rethrow_exception(failure_);
            throw;
        }
    }
    // Returns once every picture pushed is encoded.
    void finish() {
        queue_.close();
        worker_.reset();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void loop() {
        try {
            for (;;) {
                const ff::FramePtr picture = queue_.pop(*never_);  // TaskCancelled once closed and empty
                check(avcodec_send_frame(enc_, picture.get()), MediaError::Kind::encodeFailed, "Encoding failed");
                mux_.drain(enc_, ost_);
            }
        } catch (const TaskCancelled&) {
        } catch (...) {
            failure_ = std::current_exception();
            queue_.close();
        }
    }

    // Two pictures in waiting keep the encoder fed through the drawing of a slow one.
    static constexpr size_t kWaiting = 2;
    AVCodecContext* enc_;
    AVStream* ost_;
    Muxer& mux_;
    StopFlagPtr never_ = StopFlag::make();  // the queue closes instead
    BlockingQueue<ff::FramePtr> queue_{kWaiting};
    std::exception_ptr failure_;
    std::optional<SerialExecutor> worker_;  // last: it ends before what its loop uses goes
};

// Video: decoded pictures of the range, drawn by the recipe, encoded to H.264 High at the source's own times.
class VideoLane {
public:
    VideoLane(AVFormatContext* ic, AVFormatContext* oc, int index, const PictureRecipe& recipe,
              const TranscodeEncoding& encoding, int threads, const TranscodeWindow& window, Muxer& mux,
              PictureTally* pictures)
        : window_(window), mux_(mux), pictures_(pictures) {
        ist_ = ic->streams[index];
        dec_ = ff::openDecoder(ist_, threads);
        fields_.emplace(ist_, threads);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) throw MediaError(MediaError::Kind::encodeFailed, "The H.264 encoder is not available.");
        enc_.reset(avcodec_alloc_context3(codec));
        offset_ = window.offsetIn(ist_->time_base);
        end_ = window.endIn(ist_->time_base);
        // The recipe's times are the player's, counted from the picture's start.
        start_ = offset_ - (ist_->start_time != AV_NOPTS_VALUE ? ist_->start_time : 0);
        const auto [w, h] = recipe.plan(dec_->width, dec_->height, sourceTime(0)).turnedSize();
        enc_->width = w;
        enc_->height = h;
        enc_->pix_fmt = AV_PIX_FMT_YUV420P;
        enc_->time_base = ist_->time_base;
        enc_->framerate = av_guess_frame_rate(ic, ist_, nullptr);
        enc_->sample_aspect_ratio = dec_->sample_aspect_ratio;
        // A graded picture is Rec.709, the grade's own encoding; any other keeps the source's colours.
        const bool graded = static_cast<bool>(recipe.grade);
        enc_->color_primaries = graded ? AVCOL_PRI_BT709 : dec_->color_primaries;
        enc_->color_trc = graded ? AVCOL_TRC_BT709 : dec_->color_trc;
        enc_->colorspace = graded ? AVCOL_SPC_BT709 : dec_->colorspace;
        enc_->color_range = dec_->color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        enc_->thread_count = threads;
        // Interlaced pictures are made whole before they are drawn: what is encoded is progressive.
        enc_->field_order = AV_FIELD_PROGRESSIVE;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "preset", "medium", 0);
        if (encoding.videoBitRate > 0)
            enc_->bit_rate = encoding.videoBitRate;
        else
            av_dict_set(&opts, "crf", "18", 0);
        av_dict_set(&opts, "profile", "high", 0);
        const int rc = avcodec_open2(enc_.get(), codec, &opts);
        av_dict_free(&opts);
        check(rc, MediaError::Kind::encodeFailed, "Cannot open the H.264 encoder");
        ost_ = avformat_new_stream(oc, nullptr);
        check(avcodec_parameters_from_context(ost_->codecpar, enc_.get()), MediaError::Kind::encodeFailed,
              "Cannot set up the video stream");
        ost_->time_base = enc_->time_base;
        ost_->avg_frame_rate = enc_->framerate;
        // A picture turned as it is drawn no longer needs the file's rotation.
        copyStreamInfo(ist_, ost_, recipe.rotationDegrees ? SideData::none : SideData::rotation);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(dec_->pix_fmt);
        picture_.emplace(recipe, w, h, desc && desc->comp[0].depth > 8);
        encoder_.emplace(enc_.get(), ost_, mux_);
    }

    AVCodecContext* decoder() const { return dec_.get(); }
    bool done() const { return done_; }

    void handle(AVFrame* frame) {
        if (done_) return;
        if (pictures_)
            pictures_->gave(frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts);
        fields_->push(frame);
        while (ff::FramePtr whole = fields_->take()) place(whole.get());
    }

    void finish(AVFrame* frame) {
        if (!done_) decodePacket(dec_.get(), nullptr, frame, [this](AVFrame* f) { handle(f); });
        if (!done_) {
            fields_->finish();
            while (ff::FramePtr whole = fields_->take()) place(whole.get());
        }
        if (!shown_ && pending_) show(pending_.get(), 0);  // the range lies inside one picture
        encoder_->finish();
        mux_.finish(enc_.get(), ost_);
    }

private:
    MediaTime sourceTime(int64_t pts) const { return ff::toMediaTime(pts + start_, ist_->time_base); }

    // A whole picture, in presentation order.
    void place(AVFrame* frame) {
        if (done_) return;
        const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        const int64_t rel = ts - offset_;
        if (rel < 0) {
            // Before the in point: keep the latest, the picture showing at the in point when it is the one the range
            // starts with (a field-coded picture's first field starts before the second).
            pending_.reset(!pictures_ || pictures_->samePicture(ts, offset_) ? av_frame_clone(frame) : nullptr);
            return;
        }
        if (rel >= end_) {
            done_ = true;
            return;
        }
        if (pictures_) pictures_->got(ts);
        if (pending_ && rel > 0) show(pending_.get(), 0);
        pending_.reset();
        show(frame, rel);
    }

    // A picture of the range at `rel` (source stream time from the in point).
    void show(AVFrame* frame, int64_t rel) {
        shown_ = true;
        encode(frame, rel, sourceTime(rel), ff::toMediaTime(rel, ist_->time_base));
    }

    void encode(AVFrame* frame, int64_t pts, MediaTime source, MediaTime time) {
        ff::FramePtr send(av_frame_clone(picture_->apply(frame, source, time)));
        if (!send) throw MediaError(MediaError::Kind::encodeFailed, "Out of memory.");
        send->pts = pts;
        send->pict_type = AV_PICTURE_TYPE_NONE;
        send->interlaced_frame = 0;
        send->top_field_first = 0;
        encoder_->push(std::move(send));
        window_.report(time.seconds());
    }

    const TranscodeWindow& window_;
    Muxer& mux_;
    PictureTally* pictures_;  // the pictures of the range it got
    AVStream* ist_ = nullptr;
    AVStream* ost_ = nullptr;
    ff::CodecPtr dec_, enc_;
    std::optional<Deinterlacer> fields_;
    std::optional<TranscodePicture> picture_;
    // After the encoder and the picture stage, so that it stops before they go.
    std::optional<EncoderFeed> encoder_;
    ff::FramePtr pending_;
    int64_t offset_ = 0, end_ = INT64_MAX, start_ = 0;
    bool done_ = false, shown_ = false;
};

}  // namespace

void MediaExportSession::runTranscode() {
    AVFormatContext* ic = impl_->input.get();
    AVFormatContext* oc = impl_->output.get();
    const std::string file = source_.filename().string();
    const TranscodeStreams streams = chooseStreams(ic, file, encoding_);

    const TranscodeWindow window = impl_->window(&progress_);
    Muxer mux(oc, impl_->wroteAny);

    // The preset sizes the picture unless the recipe gives its own box.
    PictureRecipe picture = picture_;
    if (picture.fit.width <= 0 && picture.fit.height <= 0)
        picture.fit = exportPictureFit(preset_);
    else
        picture.fit.even = true;
    std::optional<VideoLane> video;
    std::vector<std::unique_ptr<AudioLane>> audio;
    std::vector<AudioLane*> laneOf(ic->nb_streams, nullptr);
    if (streams.video >= 0)
        video.emplace(ic, oc, streams.video, picture, encoding_, threads_, window, mux,
                      impl_->pictures ? &*impl_->pictures : nullptr);
    for (const int index : streams.audio) {
        audio.push_back(std::make_unique<AudioLane>(ic, oc, index, AudioLane::Codec::aac, encoding_, threads_, window, mux));
        laneOf[static_cast<size_t>(index)] = audio.back().get();
        const auto& [layout, mixedTo] = audio.back()->mixedFrom();
        const std::string mixed = "The " + layout + " sound of " + file + " was mixed to " + mixedTo +
                                  ": AAC cannot name its layout.";
        if (!layout.empty() && std::find(notes_.begin(), notes_.end(), mixed) == notes_.end()) notes_.push_back(mixed);
    }
    check(avformat_write_header(oc, nullptr), MediaError::Kind::writeFailed, "Cannot start the output");

    ff::PacketPtr pkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    const auto toVideo = [&](AVFrame* f) { video->handle(f); };
    while ((video && !video->done()) || anyOpen(audio)) {
        stop_->throwIfStopRequested();
        const int rc = impl_->reader->read(pkt.get());
        if (rc == AVERROR_EOF) break;
        check(rc, MediaError::Kind::decodeFailed, ("Cannot read " + file).c_str());
        impl_->held(pkt.get());
        const auto index = static_cast<size_t>(pkt->stream_index);
        AudioLane* lane = index < laneOf.size() ? laneOf[index] : nullptr;
        if (pkt->stream_index == streams.video && !video->done())
            decodePacket(video->decoder(), pkt.get(), frame.get(), toVideo);
        else if (lane && !lane->done())
            decodePacket(lane->decoder(), pkt.get(), frame.get(), [lane](AVFrame* f) { lane->handle(f); });
        av_packet_unref(pkt.get());
    }
    stop_->throwIfStopRequested();

    if (video) video->finish(frame.get());
    for (const auto& sound : audio) sound->finish(frame.get());
}

}  // namespace dorvik
