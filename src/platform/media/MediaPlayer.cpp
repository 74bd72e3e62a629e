/*
 * Plays one media item at a time, turning a PlayerSession's events into player state, signals and
 * observer calls. The events come back through post(), which queues them to the player's thread
 * and drops those of a replaced item, so the state in Impl is kept without a lock. Rate changes go
 * through applyRate(), which keeps the held time, the session, the audio sink and the tick timer
 * in step. While the timer runs, the current time is handed to boundary and periodic observers.
 * Replacing an item retires the old session before the new one is made.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/PlayerSession.h"
#include "platform/media/RingAudioDevice.h"
#include "platform/media/VideoOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>

namespace dorvik {

namespace {
// How often, while the time moves, the player looks at the clock for its observers.
constexpr int kTickMs = 5;

struct Periodic {
    MediaTime interval;
    std::function<void(MediaTime)> callback;
    // Invalid until the first call, which makes a new observer due at the next look.
    QElapsedTimer sinceFired;
};
struct Boundary {
    // Needs no order: crossBoundaries() scans the whole list.
    std::vector<MediaTime> times;
    std::function<void()> callback;
};
}  // namespace

struct MediaPlayer::Impl {
    MediaPlayer* q;
    Options options;
    std::shared_ptr<MediaPlayerItem> item;
    std::unique_ptr<PlayerSession> session;
    // Replaced items' sessions, joined and freed on threads of their own: closing a decoder waits for its
    // threads, tens of milliseconds that a click on another clip would otherwise freeze the window for. The
    // next item's session opens its file once these are gone.
    std::vector<std::shared_future<void>> retiring;
    Status status = Status::empty;
    std::string error;
    float rate = 0;
    // Goes up with each replaceCurrentItem(); events carry the number they were made with, and
    // post() compares the two.
    int64_t generation = 0;
    MediaTime duration = MediaTime::zero();
    MediaTime held = MediaTime::zero();  // the time while paused
    std::optional<MediaTime> seeking;    // a seek not yet carried out
    std::optional<PlayerSession::Steps> steps;  // from the picture the last seek carried out showed
    bool hasAudio = false;
    VideoOutput output;
    Statistics statistics;

    // One counter serves both maps, so a token names one observer in either of them.
    ObserverToken nextToken = 1;
    std::map<ObserverToken, Periodic> periodic;
    std::map<ObserverToken, Boundary> boundaries;
    QTimer tick;
    // Lower, exclusive end of the span crossBoundaries() checks next.
    MediaTime lastTick = MediaTime::zero();

    QAudioDevice device;
    // Given to the session and used again to open the sink, so both sides agree on the layout of
    // the samples.
    AudioFormat audioFormat;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<RingAudioDevice> sinkSource;

    explicit Impl(MediaPlayer* owner, Options o) : q(owner), options(o) {
        tick.setInterval(kTickMs);
        QObject::connect(&tick, &QTimer::timeout, q, [this] { onTick(); });
        QObject::connect(&output, &VideoOutput::viewSizeChanged, q, [this](QSize size) {
            if (session) session->setViewSize(size);
        });
        if (options.audioOutput) {
            device = QMediaDevices::defaultAudioOutput();
            if (!device.isNull()) audioFormat = formatFor(device);
        }
    }

    // Prefers 48 kHz 16-bit stereo, for which a default AudioFormat is returned. Otherwise it
    // follows the device within one or two channels and float or 16-bit samples: a preferred 44100
    // Hz, 6 channels, Float becomes 44100 Hz, 2 channels, FLT.
    static AudioFormat formatFor(const QAudioDevice& device) {
        QAudioFormat wanted;
        wanted.setSampleRate(48000);
        wanted.setChannelCount(2);
        wanted.setSampleFormat(QAudioFormat::Int16);
        if (device.isFormatSupported(wanted)) return {};
        const QAudioFormat preferred = device.preferredFormat();
        AudioFormat out;
        out.sampleRate = preferred.sampleRate() > 0 ? preferred.sampleRate() : 48000;
        out.channels = std::clamp(preferred.channelCount(), 1, 2);
        out.sampleFormat = preferred.sampleFormat() == QAudioFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
        return out;
    }

    void retire(std::unique_ptr<PlayerSession> old) {
        if (!old) return;
        old->requestStop();
        // Drops finished entries only. The last future of a std::async task blocks in its
        // destructor until the task ends, so erasing a running one would stall the GUI thread
        // here.
        std::erase_if(retiring, [](const std::shared_future<void>& f) {
            return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        // Its late events are for an old generation and go nowhere; the player waits for it before it goes.
        retiring.push_back(std::async(std::launch::async, [old = std::move(old)]() mutable { old.reset(); }).share());
    }

    bool usesDevice() const { return options.audioOutput && !device.isNull(); }

    // Runs `f` on the GUI thread if the item that asked is still the current one.
    template <typename F>
    void post(int64_t gen, F f) {
        QMetaObject::invokeMethod(
            q, [this, gen, f = std::move(f)]() mutable {
                // Compared when the call runs, not when it is queued: an event of generation 3
                // still waiting when the item is replaced finds 4 and does nothing.
                if (gen == generation) f();
            },
            Qt::QueuedConnection);
    }

    PlayerSession::Events eventsFor(int64_t gen) {
        PlayerSession::Events e;
        e.opened = [this, gen](PlayerSession::Facts facts) { post(gen, [this, facts] { onOpened(facts); }); };
        e.failed = [this, gen](std::string why) { post(gen, [this, why = std::move(why)] { onFailed(why); }); };
        e.picture = [this, gen](QImage image, MediaTime) {
            post(gen, [this, image = std::move(image)]() mutable {
                ++statistics.framesShown;
                output.present(std::move(image));
            });
        };
        e.seeked = [this, gen](MediaTime requested, MediaTime landed) {
            post(gen, [this, requested, landed] { onSeeked(requested, landed); });
        };
        e.steps = [this, gen](PlayerSession::Steps s) { post(gen, [this, s] { steps = s; }); };
        e.reachedEnd = [this, gen] { post(gen, [this] { onReachedEnd(); }); };
        e.dropped = [this, gen] { post(gen, [this] { ++statistics.framesDropped; }); };
        return e;
    }

    void setStatus(Status s) {
        if (status == s) return;
        status = s;
        emit q->statusChanged(s);
    }

    void onOpened(const PlayerSession::Facts& facts) {
        duration = facts.duration;
        hasAudio = facts.hasAudio;
        if (hasAudio && usesDevice()) {
            QAudioFormat format;
            format.setSampleRate(audioFormat.sampleRate);
            format.setChannelCount(audioFormat.channels);
            format.setSampleFormat(audioFormat.sampleFormat == AV_SAMPLE_FMT_FLT ? QAudioFormat::Float : QAudioFormat::Int16);
            // Built before the status turns to ready, so a listener that sets rate 1 on that
            // signal already finds a sink. The updateSink() below starts it when the rate was set
            // during loading.
            sink = std::make_unique<QAudioSink>(device, format);
            sinkSource = std::make_unique<RingAudioDevice>(session->audio());
            sinkSource->open(QIODevice::ReadOnly);
        }
        setStatus(Status::ready);
        updateSink();
    }

    void onFailed(const std::string& why) {
        // Nothing plays any more: a rate set while the item was opening must not stay on show.
        applyRate(0);
        error = why;
        setStatus(Status::failed);
    }

    void onSeeked(MediaTime requested, MediaTime time) {
        // An older seek may land while a newer one waits: after seeks to 2 s and then 5 s, the
        // landing for 2 s leaves 5 s pending, and currentTime() goes on reporting 5 s.
        if (seeking && *seeking == requested) seeking.reset();
        if (rate == 0) held = time;
        lastTick = time;
        // Observers hear of a landing whatever their interval, since no tick runs while paused.
        notifyPeriodic(time, true);
    }

    void onReachedEnd() {
        // A boundary at the very end is crossed too, though no tick may have seen the clock reach it.
        if (rate > 0) crossBoundaries(duration);
        held = rate < 0 ? MediaTime::zero() : duration;
        applyRate(0);
        emit q->reachedEnd();
    }

    // Sound plays at rate 1 only; at other rates a running sink is suspended, and it resumes where
    // it stood. Does nothing for an item without a sink.
    void updateSink() {
        if (!sink) return;
        if (rate == 1) {
            if (sink->state() == QAudio::SuspendedState) {
                sink->resume();
            } else if (sink->state() == QAudio::StoppedState) {
                sink->start(sinkSource.get());
                // Bytes in the sink's buffer over bytes per second: 19200 bytes of 48 kHz 16-bit
                // stereo (192000 a second) give 0.1 s. Asked after start(), when the sink has
                // settled its buffer size.
                session->clock().setDeviceLatency(static_cast<double>(sink->bufferSize()) / audioFormat.bytesPerSecond());
            }
        } else if (sink->state() == QAudio::ActiveState || sink->state() == QAudio::IdleState) {
            sink->suspend();
        }
    }

    void applyRate(float r) {
        // Both times are taken before the rate changes, because currentTime() chooses its source
        // by the rate: the clock is read while it still runs, and a start takes the pending seek
        // or the held time.
        if (r == 0 && rate != 0) held = clockTime();
        if (r != 0 && rate == 0) lastTick = q->currentTime();
        const bool changed = r != rate;
        rate = r;
        if (session) session->setRate(r);
        updateSink();
        if (rate != 0) tick.start();
        else tick.stop();
        if (changed) emit q->rateChanged(r);
    }

    MediaTime clockTime() const {
        if (!session) return MediaTime::zero();
        const double limit = duration.isValid() ? duration.seconds() : 0;
        const double now = std::clamp(session->now(), 0.0, std::max(0.0, limit));
        // Returns the duration itself rather than a value rounded to 1/90000 s, so the end
        // compares equal to it. Before the item opens the duration is zero, and so is this time.
        if (now >= limit) return duration;
        return MediaTime::fromSeconds(now, 90000);
    }

    // The interval is measured in real time, not media time: 100 ms at rate 2 means about 0.2 s of
    // media between calls. An invalid interval counts as 0 and is due at each look.
    void notifyPeriodic(MediaTime time, bool always) {
        std::vector<ObserverToken> due;
        for (auto& [token, p] : periodic) {
            const double interval = p.interval.isValid() ? p.interval.seconds() * 1000 : 0;
            if (always || !p.sinceFired.isValid() || p.sinceFired.elapsed() >= interval) due.push_back(token);
        }
        // Tokens are collected first and looked up again, and the callback is copied, because a
        // callback may add or remove observers, itself included.
        for (ObserverToken token : due) {
            auto it = periodic.find(token);
            if (it == periodic.end()) continue;  // removed by an earlier callback
            it->second.sinceFired.start();
            auto callback = it->second.callback;
            callback(time);
        }
    }

    // Calls the boundary observers whose times playback passed since the last look.
    void crossBoundaries(MediaTime now) {
        // The span excludes lastTick and includes now: going from 1.000 to 1.005 s fires a time at
        // 1.005 but not one at 1.000, which the look before covered. An observer with several
        // times inside the span is called once.
        std::vector<ObserverToken> crossed;
        for (const auto& [token, b] : boundaries)
            if (std::any_of(b.times.begin(), b.times.end(), [&](const MediaTime& t) { return lastTick < t && t <= now; }))
                crossed.push_back(token);
        lastTick = now;
        for (ObserverToken token : crossed) {
            auto it = boundaries.find(token);
            if (it == boundaries.end()) continue;  // removed by an earlier callback
            auto callback = it->second.callback;
            callback();
        }
    }

    void onTick() {
        if (rate == 0 || !session) return;
        const MediaTime now = q->currentTime();
        if (rate > 0) crossBoundaries(now);
        // Also follows the clock in reverse, where no boundaries are checked; a switch from -1
        // straight to 1 does not pass applyRate()'s reset and goes on from here.
        lastTick = now;
        // The rate is checked again because a boundary callback may have paused the player or
        // started a seek.
        if (rate != 0 && !seeking) notifyPeriodic(now, false);
    }
};

MediaPlayer::MediaPlayer(QObject* parent) : MediaPlayer(Options{}, parent) {}

MediaPlayer::MediaPlayer(Options options, QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>(this, options)) {}

MediaPlayer::~MediaPlayer() {
    // The sink goes first, as it reads from sinkSource; left to the members' reverse order,
    // sinkSource would be destroyed before it.
    impl_->sink.reset();
    impl_->session.reset();  // joins the item's threads
    // Retired sessions' events capture Impl, so it has to outlive their threads.
    for (const std::shared_future<void>& f : impl_->retiring) f.wait();
}

void MediaPlayer::replaceCurrentItem(std::shared_ptr<MediaPlayerItem> item) {
    Impl& d = *impl_;
    if (d.sink) d.sink->stop();
    d.sink.reset();
    d.sinkSource.reset();
    d.retire(std::move(d.session));  // the old item's work is told to stop before anything of the new one starts
    // Raised before eventsFor() is called below, so the new session's events carry the new number
    // and queued ones of the old item no longer match.
    ++d.generation;
    d.item = std::move(item);
    d.duration = MediaTime::zero();
    d.held = MediaTime::zero();
    d.seeking.reset();
    d.steps.reset();
    d.error.clear();
    d.hasAudio = false;
    d.statistics = {};
    d.output.present(QImage());
    // The session is already gone, so clockTime() gives zero and the held time stays at the start
    // even if the old item was playing.
    d.applyRate(0);
    if (d.item) {
        d.session = std::make_unique<PlayerSession>(d.item->path(), d.item->videoComposition(), d.output.viewSize(),
                                                    d.options.decodeThreads, d.options.backwardBytes, d.options.seekDelay,
                                                    d.audioFormat,
                                                    d.usesDevice(), d.eventsFor(d.generation), d.retiring);
        // A status change to loading announces the new item even when the last one was loading too.
        d.status = Status::empty;
        d.setStatus(Status::loading);
    } else {
        d.setStatus(Status::empty);
    }
    emit currentItemChanged();
}

std::shared_ptr<MediaPlayerItem> MediaPlayer::currentItem() const { return impl_->item; }
MediaPlayer::Status MediaPlayer::status() const { return impl_->status; }
const std::string& MediaPlayer::error() const { return impl_->error; }

void MediaPlayer::setVideoComposition(std::optional<VideoComposition> composition) {
    if (!impl_->item) return;
    // Copied into the item first, since the next step moves the argument away.
    impl_->item->composition_ = composition;
    if (impl_->session) impl_->session->setComposition(std::move(composition));
}

float MediaPlayer::rate() const { return impl_->rate; }

void MediaPlayer::setRate(float rate) {
    if (!std::isfinite(rate)) return;
    // A failed item accepts only 0; while one is loading, a rate is taken at once and passed to
    // its session.
    if (rate != 0 && impl_->status == Status::failed) return;
    impl_->applyRate(rate);
}

MediaTime MediaPlayer::currentTime() const {
    const Impl& d = *impl_;
    // A pending seek wins, so the time shows the target at once instead of the old position until
    // the landing.
    if (d.seeking) return *d.seeking;
    if (d.rate == 0) return d.held;
    return d.clockTime();
}

void MediaPlayer::seek(MediaTime time) {
    Impl& d = *impl_;
    if (!d.session) return;
    const MediaTime zero = MediaTime::zero();
    MediaTime target = time.isValid() ? time : zero;
    if (target < zero) target = zero;
    // Clamped only once the duration is known: a seek to 12 s in a 10 s item goes to 10 s, but
    // during loading the duration is still zero and would turn each target into 0.
    if (d.status == Status::ready && target > d.duration) target = d.duration;
    d.seeking = target;
    d.session->seek(target);
}

std::optional<MediaPlayer::FrameSteps> MediaPlayer::frameSteps() const {
    const Impl& d = *impl_;
    // The counts belong to the picture at steps->at. Playing and pausing moves the held time away
    // from it, and the old counts are then withheld.
    if (d.rate != 0 || d.seeking || !d.steps || d.steps->at != d.held) return std::nullopt;
    return FrameSteps{d.steps->back, d.steps->forward};
}

MediaPlayer::ObserverToken MediaPlayer::addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback) {
    const ObserverToken token = impl_->nextToken++;
    impl_->periodic.emplace(token, Periodic{interval, std::move(callback), {}});
    return token;
}

MediaPlayer::ObserverToken MediaPlayer::addBoundaryTimeObserver(std::vector<MediaTime> times, std::function<void()> callback) {
    const ObserverToken token = impl_->nextToken++;
    impl_->boundaries.emplace(token, Boundary{std::move(times), std::move(callback)});
    return token;
}

void MediaPlayer::removeTimeObserver(ObserverToken token) {
    // A token is in one map at most, so the other erase does nothing, as does an unknown token.
    impl_->periodic.erase(token);
    impl_->boundaries.erase(token);
}

VideoOutput* MediaPlayer::videoOutput() const { return &impl_->output; }
MediaPlayer::Statistics MediaPlayer::statistics() const {
    Statistics s = impl_->statistics;
    // These two are read from the live session when asked; the others are counted here as events
    // arrive.
    if (impl_->session) {
        s.backwardBytesPeak = impl_->session->backwardPeak();
        s.picturesDecoded = impl_->session->picturesDecoded();
    }
    return s;
}

}  // namespace dorvik
