/*
 * Drives one run per start(): the fallback first if the schedule asks for it, then looks at the
 * primary file with a wait after each miss, until an image decodes or the tries run out. Every
 * step carries the run number it began with, and a wait or decode that returns under another
 * number stops there. Decodes are detached coroutines that may outlive the loader, so they reach
 * it through a guard.
 */
#include "review/SubclipThumbnailLoader.h"

#include "platform/Background.h"
#include "review/ThumbnailCache.h"

#include <QPointer>

#include <system_error>

namespace dorvik {
namespace {

using namespace std::chrono_literals;

bool fileExists(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code overload a failed query does not throw; it reads as a missing file and
    // leads to another wait.
    return std::filesystem::exists(file, ec);
}

}  // namespace

SubclipThumbnailLoader::Schedule SubclipThumbnailLoader::listSchedule() { return {false, {4, 500ms}, true}; }
SubclipThumbnailLoader::Schedule SubclipThumbnailLoader::sidebarSchedule() {
    return {true, ThumbnailRetry::awaitingWrite(), false};
}

SubclipThumbnailLoader::SubclipThumbnailLoader(Schedule schedule, std::shared_ptr<DebounceClock> clock, Decode decode,
                                               QObject* parent)
    : QObject(parent), schedule_(schedule), clock_(std::move(clock)), decode_(std::move(decode)) {}

SubclipThumbnailLoader::~SubclipThumbnailLoader() = default;

void SubclipThumbnailLoader::start(std::optional<std::filesystem::path> primary,
                                   std::optional<std::filesystem::path> fallback, bool showingImage) {
    cancel();
    primary_ = std::move(primary);
    fallback_ = std::move(fallback);
    tries_ = 0;
    running_ = true;
    const std::uint64_t run = run_;
    if (schedule_.fallbackFirst && !showingImage && fallback_) {
        decode(*fallback_, run, Step::fallbackFirst);
        return;
    }
    tryPrimary(run);
}

void SubclipThumbnailLoader::cancel() {
    // The new number makes callbacks and decodes still under way stale, since they compare theirs
    // with run_.
    ++run_;
    wait_.reset();
    running_ = false;
}

void SubclipThumbnailLoader::tryPrimary(std::uint64_t run) {
    if (primary_ && fileExists(*primary_)) {
        decode(*primary_, run, Step::primary);
        return;
    }
    // A run without a primary path waits just like one whose file is missing, and goes through all
    // its tries.
    waitThenContinue(run);
}

void SubclipThumbnailLoader::waitThenContinue(std::uint64_t run) {
    wait_ = clock_->after(schedule_.retry.interval, [this, run] {
        if (run != run_) return;
        // Counts finished waits: with 4 tries at 500 ms, the looks fall at 0, 0.5, 1 and 1.5 s,
        // and the fourth wait makes tries_ 4 and ends the run at 2 s.
        if (++tries_ < schedule_.retry.tries)
            tryPrimary(run);
        else
            endOfTries(run);
    });
}

void SubclipThumbnailLoader::endOfTries(std::uint64_t run) {
    if (!schedule_.fallbackAfterTries) {
        finish();
        return;
    }
    if (fallback_) {
        decode(*fallback_, run, Step::fallbackLast);
        return;
    }
    finish();
    emit imageReady(QImage(), Source::fallback);
}

void SubclipThumbnailLoader::decode(const std::filesystem::path& file, std::uint64_t run, Step step) {
    background::detach(decodeStep(file, run, step), "SubclipThumbnail");
}

QCoro::Task<> SubclipThumbnailLoader::decodeStep(std::filesystem::path file, std::uint64_t run, Step step) {
    // The loader may go away while the file decodes; only the guard is touched after the wait.
    QPointer<SubclipThumbnailLoader> self(this);
    // A copy in this coroutine's frame keeps the callable, and whatever it captured, alive during
    // the wait even if the loader is destroyed.
    Decode decode = decode_;
    QCoro::Task<QImage> reading = decode(std::move(file));
    const QImage image = co_await reading;
    if (!self || self->run_ != run) co_return;
    self->decoded(image, run, step);
}

void SubclipThumbnailLoader::decoded(const QImage& image, std::uint64_t run, Step step) {
    switch (step) {
        case Step::fallbackFirst:
            if (!image.isNull()) emit imageReady(image, Source::fallback);
            if (run == run_) tryPrimary(run);  // a receiver may have started another run
            return;
        case Step::primary:
            if (image.isNull()) {
                // A file that exists but does not decode, perhaps half written, uses up a try like
                // a missing one.
                waitThenContinue(run);
                return;
            }
            // Ends the run before handing over the image, so a receiver of imageReady that calls
            // start() does not have its new run marked as stopped.
            finish();
            emit imageReady(image, Source::primary);
            return;
        case Step::fallbackLast:
            finish();
            emit imageReady(image, Source::fallback);
            return;
    }
}

void SubclipThumbnailLoader::finish() {
    running_ = false;
    emit finished();
}

QCoro::Task<QImage> SubclipThumbnailLoader::decodeFile(std::filesystem::path file) {
    auto read = [file = std::move(file)] { return ThumbnailCache::readImageFile(file); };
    co_return co_await background::run(std::move(read));
}

}  // namespace dorvik
