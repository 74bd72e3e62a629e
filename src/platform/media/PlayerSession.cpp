#include "platform/media/PlayerSession.h"

#include "platform/media/BlockingQueue.h"
#include "platform/media/ClipLength.h"
#include "platform/media/FfmpegVideoDecoder.h"
#include "platform/media/FilePacketSource.h"
#include "platform/media/PictureStage.h"
#include "platform/media/ShownFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

namespace dorvik {

namespace {

// How a run plays: with sound (1×), silent forwards, or backwards.
enum Mode { withSound = 0, silentForward = 1, backward = 2 };
Mode modeOf(double rate) { return rate == 1.0 ? withSound : (rate > 0 ? silentForward : backward); }

// Room for the interleaving of sound and picture in ordinary files without holding much of a 4K stream.
constexpr size_t kVideoPackets = 600;
constexpr size_t kAudioPackets = 1024;
constexpr size_t kPictures = 4;
// Backwards, the memory cap bounds the pictures handed over; this only keeps the queue's own bookkeeping finite.
constexpr size_t kBackwardPictures = 1u << 16;
// How long the render side sleeps at most before it looks at the clock again.
constexpr double kPollSeconds = 0.005;

// Packets handed from the demux thread to a decoder; a null packet marks the end of the stream.
class QueuePacketSource : public PacketSource {
public:
    explicit QueuePacketSource(size_t capacity) : queue(capacity) {}
    bool read(AVPacket* packet, const StopFlag& stop) override {
        if (ended_) return false;
        ff::PacketPtr next = queue.pop(stop);
        if (!next) {
            ended_ = true;
            return false;
        }
        av_packet_move_ref(packet, next.get());
        return true;
    }
    void seek(int64_t) override {
        throw MediaError(MediaError::Kind::invalidArgument, "Playback cannot seek while it reads ahead.");
    }
    int64_t keyframeBefore(int64_t) const override { return AV_NOPTS_VALUE; }

    BlockingQueue<ff::PacketPtr> queue;

private:
    bool ended_ = false;
};

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(s, 0.0005, kPollSeconds))); }

size_t bytesOf(const DecodedPicture& picture) {
    const AVFrame* f = picture.frame.get();
    if (!f) return 0;
    const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(f->format), f->width, f->height, 1);
    return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

}  // namespace

struct PlayerSession::Media {
    ff::InputPtr input;
    int video = -1, audio = -1;
    std::unique_ptr<FilePacketSource> file;  // the video stream's, else the audio stream's
    std::unique_ptr<FfmpegVideoDecoder> videoDecoder;
    std::unique_ptr<FfmpegAudioDecoder> audioDecoder;
    PictureStage stage;
    // The quarter turn the file asks for, drawn when the item brings no composition of its own.
    std::optional<VideoComposition> stored;
    DecodedPicture last;
    MediaTime length = MediaTime::zero();
    double duration = 0;  // the length in seconds
    double position = 0;  // where the last seek or run left the file, seconds
    bool positioned = false;  // the file and the video decoder still stand where the last seek left them
};

struct PlayerSession::Run {
    Run(Mode m, double r) : mode(m), rate(r), pictures(m == backward ? kBackwardPictures : kPictures) {}
    const Mode mode;
    const double rate;
    StopFlag stop;
    QueuePacketSource videoPackets{kVideoPackets};
    QueuePacketSource audioPackets{kAudioPackets};
    BlockingQueue<DecodedPicture> pictures;
    std::atomic<size_t> handedBytes{0};  // backwards: pictures handed to the present loop and not yet taken
    std::vector<std::thread> threads;
    std::atomic<bool> finished{false};
};

PlayerSession::PlayerSession(std::filesystem::path path, std::optional<VideoComposition> composition, QSize viewSize,
                             int decodeThreads, size_t backwardBytes, std::chrono::milliseconds seekDelay,
                             AudioFormat audioFormat, bool audioDevice, Events events,
                             std::vector<std::shared_future<void>> replaced)
    : path_(std::move(path)),
      decodeThreads_(decodeThreads),
      backwardBytes_(backwardBytes),
      seekDelay_(seekDelay),
      audioFormat_(audioFormat),
      audioDevice_(audioDevice),
      events_(std::move(events)),
      replaced_(std::move(replaced)),
      ring_(std::make_shared<AudioRing>(audioFormat.bytesPerSecond(), audioFormat.bytesPerFrame(),
                                        static_cast<size_t>(audioFormat.bytesPerSecond()) / 2)),
      composition_(std::move(composition)),
      viewSize_(viewSize) {
    control_ = std::thread([this] { control(); });
}

PlayerSession::~PlayerSession() {
    requestStop();
    control_.join();
}

void PlayerSession::requestStop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    halt_.requestStop();
    interrupt_ = true;
    wake_.notify_all();
}

void PlayerSession::seek(MediaTime time) {
    std::lock_guard lock(mutex_);
    pendingSeek_ = time;
    wake_.notify_all();
}

void PlayerSession::setRate(double rate) {
    if (rate == 0) clock_.stop();  // at once, so that the time read after a pause is where it stays
    std::lock_guard lock(mutex_);
    rate_ = rate;
    rateChanged_ = true;
    wake_.notify_all();
}

void PlayerSession::setComposition(std::optional<VideoComposition> composition) {
    std::lock_guard lock(mutex_);
    composition_ = std::move(composition);
    ++look_;
    rerender_ = true;
    wake_.notify_all();
}

void PlayerSession::setViewSize(QSize size) {
    std::lock_guard lock(mutex_);
    if (size == viewSize_) return;
    viewSize_ = size;
    ++look_;
    rerender_ = true;
    wake_.notify_all();
}

void PlayerSession::openMedia() {
    auto media = std::make_unique<Media>();
    media->input = ff::openInput(path_, &interrupt_);
    AVFormatContext* in = media->input.get();
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* st = in->streams[i];
        if (!ff::isMediaTrack(st)) continue;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && media->video < 0) media->video = static_cast<int>(i);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && media->audio < 0) media->audio = static_cast<int>(i);
    }
    if (media->video < 0 && media->audio < 0)
        throw MediaError(MediaError::Kind::cannotOpen, "Cannot open " + path_.filename().string() + ": it has no sound or picture.");
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (static_cast<int>(i) != media->video && static_cast<int>(i) != media->audio) in->streams[i]->discard = AVDISCARD_ALL;
    media->file = std::make_unique<FilePacketSource>(in, media->video >= 0 ? media->video : media->audio);
    if (media->video >= 0) {
        media->videoDecoder = std::make_unique<FfmpegVideoDecoder>(in->streams[media->video], media->file.get(), decodeThreads_);
        media->videoDecoder->countPicturesInto(&picturesDecoded_);
        if (const auto turn = ff::displayTransform(in->streams[media->video]).quarterTurnDegrees(); turn && *turn != 0)
            media->stored.emplace().picture.rotationDegrees = turn;
        media->file->keepPacketsOf(media->audio);
    }
    if (media->audio >= 0) {
        try {
            media->audioDecoder = std::make_unique<FfmpegAudioDecoder>(in->streams[media->audio], nullptr, audioFormat_);
            // The picture's start is time zero, for the sound too: a camera's sound often begins before its picture.
            if (media->video >= 0) {
                const AVStream* v = in->streams[media->video];
                const int64_t start = v->start_time != AV_NOPTS_VALUE ? v->start_time : 0;
                media->audioDecoder->countFrom(av_rescale_q(start, v->time_base, in->streams[media->audio]->time_base));
            }
        } catch (const MediaError&) {
            if (media->video < 0) throw;
            media->audio = -1;  // a picture with sound we cannot decode plays silent
            media->file->keepPacketsOf(-1);
        }
    }
    media->length = clip_length::of(in);
    media->duration = media->length.seconds();
    media_ = std::move(media);
}

void PlayerSession::control() {
    // Clicks through a list replace items faster than their decoders close, and each decoder holds a context
    // and pictures per thread: opened at once, they would add up. This one opens once those it replaced are
    // gone, which also leaves them the cores; an item replaced in turn while it waits never opens at all.
    for (const std::shared_future<void>& gone : replaced_)
        while (gone.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            if (halt_.stopRequested()) return;
    try {
        openMedia();
    } catch (const MediaError& e) {
        if (!halt_.stopRequested()) events_.failed(e.what());
        return;
    } catch (const TaskCancelled&) {
        return;
    }
    Facts facts;
    facts.hasVideo = media_->video >= 0;
    facts.hasAudio = media_->audio >= 0;
    facts.duration = media_->length;
    events_.opened(facts);
    try {
        exactSeek(MediaTime::zero(), false);
        while (true) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || pendingSeek_ || rateChanged_ || rerender_; });
            if (stopping_) break;
            const double rate = rate_;
            if (pendingSeek_) {
                const MediaTime target = *pendingSeek_;
                pendingSeek_.reset();
                rateChanged_ = rerender_ = false;
                if (seekDelay_.count() > 0 && wake_.wait_for(lock, seekDelay_, [&] { return stopping_; })) break;
                lock.unlock();
                stopRun();
                exactSeek(target, true);
                if (rate != 0) startRun(rate);
            } else if (rateChanged_) {
                rateChanged_ = false;
                lock.unlock();
                if (rate == 0) {
                    clock_.stop();
                } else if (run_ && runMode_ == modeOf(rate) && !run_->finished) {
                    clock_.start(clock_.now(), rate, run_->mode == withSound ? ring_ : nullptr, audioDevice_);
                } else {
                    const double at = std::clamp(clock_.now(), 0.0, media_->duration);
                    stopRun();
                    // Paused where the last seek left the file, its picture on show: the run starts from there.
                    if (!media_->positioned || at != media_->position) exactSeek(MediaTime::fromSeconds(at, 90000), false);
                    startRun(rate);
                }
            } else {
                rerender_ = false;
                lock.unlock();
                // While playing too: waiting for the next picture would hold a change back up to a frame.
                renderLast();
            }
        }
    } catch (const TaskCancelled&) {
    } catch (const std::exception& e) {
        if (!halt_.stopRequested()) events_.failed(e.what());
    }
    stopRun();
}

void PlayerSession::exactSeek(MediaTime time, bool report) {
    const double seconds = std::clamp(time.isValid() ? time.seconds() : 0.0, 0.0, media_->duration);
    const MediaTime target = time.isValid() && time.seconds() == seconds ? time : MediaTime::fromSeconds(seconds, 90000);
    MediaTime landed = target;
    clock_.start(seconds, 0, nullptr, false);
    clock_.stop();
    Steps steps;
    if (media_->videoDecoder) {
        FfmpegVideoDecoder& decoder = *media_->videoDecoder;
        const DecodedPicture picture = decoder.frameAt(target, halt_);
        if (picture.frame) {
            render(picture);
            // Frame steps go to the neighbouring pictures' own starts, which a variable frame rate does not
            // place one nominal frame apart.
            const auto [before, after] = decoder.neighbours(halt_);
            const AVRational tb = decoder.timeBase();
            const int64_t shown = FfmpegVideoDecoder::pts(picture.frame.get()) - decoder.start();
            // Before the first picture the stream can show (a file picked up in mid-stream), that picture stands,
            // and the time is its own: the time kept, marked or played from is that of the picture on screen.
            if (picture.time > target) landed = shown_frame::firstTimeShowing(shown, tb);
            if (before != AV_NOPTS_VALUE)
                steps.back = shown_frame::firstTimeShowing(before - decoder.start(), tb);
            else if (shown > 0 && !decoder.isFirstPicture(shown + decoder.start()))
                steps.back = shown_frame::lastTimeBefore(shown, tb);  // inside the picture before, wherever it starts
            if (after != AV_NOPTS_VALUE) steps.forward = shown_frame::firstTimeShowing(after - decoder.start(), tb);
        }
    } else {
        const AVStream* st = media_->input->streams[media_->audio];
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        media_->file->seek(start + ff::fromMediaTime(target, st->time_base));
    }
    if (landed != target) {
        clock_.start(landed.seconds(), 0, nullptr, false);
        clock_.stop();
    }
    media_->position = landed.seconds();
    media_->positioned = true;
    steps.at = landed;
    events_.steps(steps);
    if (report || landed != target) events_.seeked(time, landed);
}

void PlayerSession::render(const DecodedPicture& picture) {
    std::lock_guard lock(renderMutex_);
    draw(picture);
}

void PlayerSession::draw(const DecodedPicture& picture) {
    std::optional<VideoComposition> composition;
    QSize view;
    {
        // Read under the render lock, so that a picture drawn after a redraw never has an older look.
        std::lock_guard lock(mutex_);
        composition = composition_;
        view = viewSize_;
        drawnLook_ = look_;
    }
    if (!composition) composition = media_->stored;
    media_->last = picture;
    QImage image =
        media_->stage.render(picture.frame.get(), picture.time, composition ? &composition->picture : nullptr, view);
    events_.picture(std::move(image), picture.time);
}

void PlayerSession::renderLast() {
    // A picture waiting to be presented is drawn with the newest look anyway, and sooner than after a redraw
    // in front of it; leaving it the lock keeps playback at its pace however fast the changes come.
    if (presentWaiting_) return;
    std::lock_guard lock(renderMutex_);
    // The last picture is read and drawn in one step: a picture the present loop shows meanwhile is newer.
    const DecodedPicture last = media_->last;
    if (!last.frame) return;
    {
        std::lock_guard state(mutex_);
        if (drawnLook_ == look_) return;  // already on screen with this look
    }
    draw(last);
}

void PlayerSession::startRun(double rate) {
    const Mode mode = modeOf(rate);
    media_->positioned = false;  // the run reads on from there
    auto run = std::make_unique<Run>(mode, rate);
    const double from = media_->position;
    const bool sound = mode == withSound && media_->audioDecoder;
    if (mode != backward) {
        if (sound) {
            ring_->reset(from);
            media_->audioDecoder->startAt(MediaTime::fromSeconds(from, 90000));
            media_->audioDecoder->setSource(&run->audioPackets);
            // The sound read while the seek decoded forward comes first.
            if (media_->videoDecoder)
                for (auto& packet : media_->file->takeKeptPackets()) run->audioPackets.queue.push(std::move(packet), run->stop);
        }
        if (media_->videoDecoder) media_->videoDecoder->setSource(&run->videoPackets);
        Run& r = *run;
        run->threads.emplace_back([this, &r] { demuxLoop(r); });
        if (media_->videoDecoder) run->threads.emplace_back([this, &r] { videoLoop(r); });
        if (sound) run->threads.emplace_back([this, &r] { audioLoop(r); });
    } else if (media_->videoDecoder) {
        Run& r = *run;
        run->threads.emplace_back([this, &r] { reverseLoop(r); });
    }
    clock_.start(from, rate, sound ? ring_ : nullptr, audioDevice_);
    Run& r = *run;
    run->threads.emplace_back([this, &r] { presentLoop(r); });
    run_ = std::move(run);
    runMode_ = mode;
}

void PlayerSession::stopRun() {
    if (!run_) return;
    // Where the run leaves the file: the clock, or the picture last shown if that is further on.
    media_->position = std::clamp(clock_.now(), 0.0, media_->duration);
    run_->stop.requestStop();
    interrupt_ = true;
    run_->videoPackets.queue.close();
    run_->audioPackets.queue.close();
    run_->pictures.close();
    ring_->close();
    for (auto& t : run_->threads) t.join();
    interrupt_ = false;
    if (media_->videoDecoder) {
        media_->videoDecoder->setSource(media_->file.get());
        media_->videoDecoder->flush();  // its reading position is gone with the run's queues
    }
    if (media_->audioDecoder) media_->audioDecoder->setSource(nullptr);
    run_.reset();
    runMode_ = -1;
}

void PlayerSession::demuxLoop(Run& run) {
    try {
        const bool sound = run.mode == withSound && media_->audioDecoder;
        ff::PacketPtr packet = ff::makePacket();
        while (true) {
            run.stop.throwIfStopRequested();
            if (av_read_frame(media_->input.get(), packet.get()) < 0) {
                run.stop.throwIfStopRequested();
                if (media_->videoDecoder) run.videoPackets.queue.push(nullptr, run.stop);
                if (sound) run.audioPackets.queue.push(nullptr, run.stop);
                return;
            }
            if (packet->stream_index == media_->video) {
                run.videoPackets.queue.push(std::exchange(packet, ff::makePacket()), run.stop);
            } else if (sound && packet->stream_index == media_->audio) {
                run.audioPackets.queue.push(std::exchange(packet, ff::makePacket()), run.stop);
            } else {
                av_packet_unref(packet.get());
            }
        }
    } catch (const TaskCancelled&) {
    }
}

void PlayerSession::videoLoop(Run& run) {
    try {
        while (true) {
            DecodedPicture picture = media_->videoDecoder->next(run.stop);
            const bool end = !picture.frame;
            run.pictures.push(std::move(picture), run.stop);
            if (end) return;
        }
    } catch (const TaskCancelled&) {
    } catch (const MediaError&) {
        // A stream that breaks off ends where it broke.
        try {
            run.pictures.push({}, run.stop);
        } catch (const TaskCancelled&) {
        }
    }
}

void PlayerSession::reverseLoop(Run& run) {
    // Backwards, the stretch before the last picture handed over is decoded forward from the keyframe before
    // it, each picture shrunk at once to the size it is drawn at, and handed over latest first while the next
    // stretch decodes. A stretch ends where its pictures would be late: decoding forwards meets the clock
    // coming down. The pictures held (the stretch and those handed over and not yet taken) stay within the
    // memory cap, its earliest given up first, so a long GOP may take several passes.
    FfmpegVideoDecoder& decoder = *media_->videoDecoder;
    const double frame = decoder.nominalFrameDuration().isValid() ? decoder.nominalFrameDuration().seconds() : 1.0 / 30;
    // Clock time a picture needs between its decoding and its presenting.
    const double lead = 2 * frame * std::abs(run.rate);
    ff::Scaler scaler(false);
    try {
        double upper;
        size_t pictureBytes = 0;  // the size of the last picture held
        double decodeSeconds = 0;  // wall time one picture of the last stretch took to decode, 0 before one
        {
            std::lock_guard lock(renderMutex_);
            upper = media_->last.time.isValid() ? media_->last.time.seconds() : media_->position;
        }
        while (true) {
            // Every pass decodes from the keyframe, so a pass started without room for its whole stretch gives
            // its earliest pictures up and the next pass decodes them again from the same keyframe: wait while
            // the present loop frees room, as long as the stretch can still be decoded before the clock needs it.
            const MediaTime keyTime = decoder.keyframeBefore(MediaTime::fromSeconds(upper, 90000));
            const double key = keyTime.isValid() ? std::min(upper, keyTime.seconds()) : 0.0;
            const double pictures = (upper - key) / frame;
            while (run.handedBytes > 0) {
                run.stop.throwIfStopRequested();
                const size_t handed = run.handedBytes;
                const size_t room = handed < backwardBytes_ ? backwardBytes_ - handed : 0;
                if (room >= pictureBytes && static_cast<double>(room) >= pictures * pictureBytes) break;
                const double left = (clock_.now() - upper) / std::abs(run.rate);  // until the clock needs the stretch
                if (room >= pictureBytes && left <= 1.5 * pictures * decodeSeconds + 0.1) break;
                sleepSeconds(kPollSeconds);
            }
            upper = std::min(upper, clock_.now() + frame);
            if (upper <= 1e-9) {
                run.pictures.push({}, run.stop);
                return;
            }
            std::optional<VideoComposition> composition;
            QSize view;
            {
                std::lock_guard lock(mutex_);
                composition = composition_;
                view = viewSize_;
            }
            if (!composition) composition = media_->stored;
            const PictureRecipe* recipe = composition ? &composition->picture : nullptr;
            std::deque<DecodedPicture> stretch;
            size_t bytes = 0;
            const auto began = std::chrono::steady_clock::now();
            int decoded = 0;
            DecodedPicture p = decoder.fromKeyframeBefore(MediaTime::fromSeconds(upper, 90000), run.stop);
            const double from = p.frame ? p.time.seconds() : 0.0;
            for (; p.frame; p = decoder.next(run.stop), ++decoded) {
                const double t = p.time.seconds();
                if (t >= upper - 1e-9 || t > clock_.now() - lead) break;
                if (ff::FramePtr small = PictureStage::shrunk(scaler, p.frame.get(), p.time, recipe, view))
                    p.frame = std::shared_ptr<const AVFrame>(small.release(), ff::FrameDeleter());
                pictureBytes = bytesOf(p);
                bytes += pictureBytes;
                stretch.push_back(std::move(p));
                while (stretch.size() > 1 && bytes + run.handedBytes > backwardBytes_) {
                    bytes -= bytesOf(stretch.front());
                    stretch.pop_front();
                }
                for (size_t held = bytes + run.handedBytes, peak = backwardPeak_; held > peak;)
                    if (backwardPeak_.compare_exchange_weak(peak, held)) break;
            }
            if (decoded > 0)
                decodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / decoded;
            if (stretch.empty()) {
                upper = std::min(upper - frame, from);  // nothing on time here: move on
                continue;
            }
            upper = stretch.front().time.seconds();
            for (auto it = stretch.rbegin(); it != stretch.rend(); ++it) {
                run.handedBytes += bytesOf(*it);
                run.pictures.push(std::move(*it), run.stop);
            }
        }
    } catch (const TaskCancelled&) {
    } catch (const MediaError&) {
        try {
            run.pictures.push({}, run.stop);
        } catch (const TaskCancelled&) {
        }
    }
}

void PlayerSession::audioLoop(Run& run) {
    try {
        while (true) {
            DecodedAudio chunk = media_->audioDecoder->next(run.stop);
            if (chunk.frames == 0) {
                ring_->finish();
                return;
            }
            ring_->push(chunk, run.stop);
        }
    } catch (const TaskCancelled&) {
    } catch (const MediaError&) {
        ring_->finish();
    }
}

void PlayerSession::presentLoop(Run& run) {
    const bool forward = run.mode != backward;
    const auto finish = [&] {
        // Wait for the clock to reach the end, then report it once.
        while (!run.stop.stopRequested()) {
            const double now = clock_.now();
            if (forward ? now >= media_->duration : now <= 0) {
                run.finished = true;
                events_.reachedEnd();
                return;
            }
            sleepSeconds(forward ? (media_->duration - now) / run.rate : kPollSeconds);
        }
    };
    try {
        if (!media_->videoDecoder) return finish();
        while (true) {
            DecodedPicture picture = run.pictures.pop(run.stop);
            if (!picture.frame) return finish();
            const double start = picture.time.seconds();
            const double end = start + (picture.duration.isValid() ? picture.duration.seconds() : 0.0);
            while (true) {
                run.stop.throwIfStopRequested();
                const double now = clock_.now();
                const double rate = clock_.rate();
                // Forwards a picture is late once the clock has left its span; backwards, once it is before it.
                if (forward ? (end <= now && end > start) : now < start) {
                    events_.dropped();
                    break;
                }
                const double wait = forward ? start - now : now - end;
                if (forward ? start > now : now >= end) {
                    sleepSeconds(rate != 0 ? wait / std::abs(rate) : kPollSeconds);
                    continue;
                }
                presentWaiting_ = true;
                {
                    std::lock_guard lock(renderMutex_);
                    presentWaiting_ = false;
                    draw(picture);
                }
                break;
            }
            if (!forward) run.handedBytes -= bytesOf(picture);  // shown or dropped: its room is free again
        }
    } catch (const TaskCancelled&) {
    }
}

}  // namespace dorvik
