#include "review/ThumbnailCache.h"

#include "platform/Background.h"
#include "platform/base/CappedFileReader.h"

#include <coroutine>
#include <optional>
#include <utility>

namespace dorvik {
namespace {

constexpr const char* kLog = "Review";

// A thumbnail is tens of kilobytes; a file far beyond that is not one.
constexpr std::uint64_t kImageFileCap = std::uint64_t(32) << 20;

// Paths that found nothing are remembered so a painter does not read them on every frame; past this many
// the memory starts afresh.
constexpr qsizetype kMissingLimit = 4096;

QString keyOf(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }

// A scaled copy's key: the file's, then a character no path holds, then the size fitted within.
QString keyOf(const QString& file, QSize fit) {
    if (fit.isEmpty()) return file;
    return file + QChar(0) + QString::number(fit.width()) + QChar('x') + QString::number(fit.height());
}

// Resumes the awaiting coroutine after `delay` on `clock`; destroying the awaiter cancels the wait.
class ClockWait {
public:
    ClockWait(DebounceClock& clock, std::chrono::nanoseconds delay) : clock_(clock), delay_(delay) {}
    bool await_ready() const noexcept { return delay_.count() <= 0; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        wait_ = clock_.after(delay_, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    DebounceClock& clock_;
    std::chrono::nanoseconds delay_;
    std::shared_ptr<DebounceClock::Wait> wait_;  // shared: the awaiter may be copied into the frame
};

// The file's identity, taken before its read: a file replaced during the read is read again next time rather
// than held as the newer one.
std::pair<std::optional<FileIdentity>, QImage> identifiedRead(const ThumbnailCache::Reader& reader,
                                                               const std::filesystem::path& file) {
    std::optional<FileIdentity> identity = FileIdentity::ofPath(file);
    return {identity, reader(file)};
}

}  // namespace

ThumbnailCache::ThumbnailCache(std::size_t byteLimit, Reader reader, std::shared_ptr<DebounceClock> clock,
                               QObject* parent)
    : QObject(parent), byteLimit_(byteLimit), reader_(std::move(reader)), clock_(std::move(clock)) {}

ThumbnailCache::~ThumbnailCache() {
    *alive_ = false;
    // Reads still queued need not run for a cache that is gone.
    epoch_->fetch_add(1);
}

QImage ThumbnailCache::readImageFile(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readImageBytes(file);
    if (!bytes) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
    return image;
}

std::optional<std::string> ThumbnailCache::readImageBytes(const std::filesystem::path& file) {
    try {
        return CappedFileReader::read(file, kImageFileCap);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

QImage ThumbnailCache::cached(const std::filesystem::path& file, QSize fit) {
    const auto found = index_.constFind(keyOf(keyOf(file), fit));
    if (found == index_.constEnd()) return {};
    entries_.splice(entries_.begin(), entries_, *found);
    return (*found)->image;
}

std::optional<FileIdentity> ThumbnailCache::knownFile(const std::filesystem::path& file) {
    const QString key = keyOf(file);
    if (const auto found = known_.constFind(key); found != known_.constEnd()) return *found;
    if (!examining_.contains(key)) {
        examining_.insert(key);
        toExamine_.push_back(file);
        startExamining();
    }
    return std::nullopt;
}

FileLookup ThumbnailCache::lookup() {
    return [this](const std::filesystem::path& file) { return knownFile(file); };
}

void ThumbnailCache::recheck() {
    if (examineRunning_) {
        recheckAgain_ = true;
        return;
    }
    QSet<QString> keys;
    for (auto it = known_.constBegin(); it != known_.constEnd(); ++it) keys.insert(it.key());
    for (const Entry& entry : entries_) keys.insert(entry.whole);
    for (const QString& key : keys) {
        if (examining_.contains(key)) continue;
        examining_.insert(key);
        toExamine_.push_back(key.toStdString());
    }
    startExamining();
}

void ThumbnailCache::startExamining() {
    if (examineRunning_ || toExamine_.empty()) return;
    examineRunning_ = true;
    background::detach(examine(std::exchange(toExamine_, {})), kLog);
}

QCoro::Task<> ThumbnailCache::examine(std::vector<std::filesystem::path> files) {
    const std::shared_ptr<bool> alive = alive_;
    auto look = [files] {
        std::vector<std::optional<FileIdentity>> found;
        found.reserve(files.size());
        for (const std::filesystem::path& file : files) found.push_back(FileIdentity::ofPath(file));
        return found;
    };
    const std::vector<std::optional<FileIdentity>> found = co_await background::run(std::move(look));
    if (!*alive) co_return;
    examineRunning_ = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString key = keyOf(files[i]);
        examining_.remove(key);
        learn(key, found[i]);
    }
    if (std::exchange(recheckAgain_, false))
        recheck();
    else
        startExamining();
}

// A file whose state is not the one last known: the images read from what was there go, and painters hear of it.
// One never known counts as not there, as knownFile() answered.
void ThumbnailCache::learn(const QString& whole, std::optional<FileIdentity> file) {
    const auto before = known_.constFind(whole);
    const std::optional<FileIdentity> was = before == known_.constEnd() ? std::nullopt : *before;
    if (known_.size() >= kMissingLimit && before == known_.constEnd()) known_.clear();
    known_.insert(whole, file);
    bool changed = was != file;
    if (const auto held = index_.constFind(whole); held != index_.constEnd() && (*held)->file != file) changed = true;
    for (const QString& copy : scaledCopies_.values(whole))
        if (const auto held = index_.constFind(copy); held != index_.constEnd() && (*held)->file != file) changed = true;
    if (!changed) return;
    forget(whole.toStdString());
    emit imageReady(whole);
}

QCoro::Task<QImage> ThumbnailCache::load(std::filesystem::path file) {
    const std::shared_ptr<bool> alive = alive_;
    auto read = [reader = reader_, file] { return identifiedRead(reader, file); };
    auto [identity, image] = co_await background::run(std::move(read));
    if (*alive) {
        const QString key = keyOf(file);
        if (image.isNull()) {
            // The file is gone or broken now: an image held from before no longer stands for it.
            forget(file);
        } else {
            missing_.remove(key);
            hold(key, key, image, identity);
        }
    }
    co_return image;
}

QCoro::Task<QImage> ThumbnailCache::load(std::filesystem::path file, ThumbnailRetry retry, StopFlagPtr stop) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<DebounceClock> clock = clock_;
    for (int attempt = 0; attempt < retry.tries; ++attempt) {
        if ((stop && stop->stopRequested()) || !*alive) co_return QImage();
        QImage image = co_await load(file);
        if (!image.isNull()) co_return image;
        ClockWait wait(*clock, retry.interval);
        co_await wait;
    }
    co_return QImage();
}

void ThumbnailCache::request(const std::filesystem::path& file, QSize fit) {
    const QString whole = keyOf(file);
    const QString key = keyOf(whole, fit);
    if (index_.contains(key) || inFlight_.contains(key) || missing_.contains(whole)) return;
    inFlight_.insert(key);
    queued_.push_back(Read{key, whole, file, fit});
    startQueued();
}

void ThumbnailCache::startQueued() {
    while (reading_ < kReadsInFlight && !queued_.empty()) {
        Read read = std::move(queued_.front());
        queued_.pop_front();
        ++reading_;
        background::detach(fetch(std::move(read)), kLog);
    }
}

QCoro::Task<> ThumbnailCache::fetch(Read read) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<std::atomic<quint64>> epoch = epoch_;
    const quint64 requestedUnder = epoch->load();
    // nullopt: dropped before it started. The scaling runs on the pool too.
    auto job = [reader = reader_, file = read.file, fit = read.fit, epoch,
                requestedUnder]() -> std::optional<std::pair<std::optional<FileIdentity>, QImage>> {
        if (epoch->load() != requestedUnder) return std::nullopt;
        auto [identity, image] = identifiedRead(reader, file);
        if (!fit.isEmpty() && !image.isNull() && (image.width() > fit.width() || image.height() > fit.height()))
            image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return std::pair{identity, std::move(image)};
    };
    std::optional<std::pair<std::optional<FileIdentity>, QImage>> arrived = co_await background::run(std::move(job));
    if (!*alive) co_return;
    inFlight_.remove(read.key);
    --reading_;
    startQueued();
    if (!arrived) co_return;
    if (arrived->second.isNull()) {
        if (missing_.size() >= kMissingLimit) missing_.clear();
        missing_.insert(read.whole);
        co_return;
    }
    hold(read.key, read.whole, std::move(arrived->second), arrived->first);
    emit imageReady(read.whole);
}

void ThumbnailCache::dropPending() {
    epoch_->fetch_add(1);
    for (const Read& read : queued_) inFlight_.remove(read.key);
    queued_.clear();
}

void ThumbnailCache::forget(const std::filesystem::path& file) {
    const QString key = keyOf(file);
    missing_.remove(key);
    if (const auto found = index_.constFind(key); found != index_.constEnd()) evict(*found);
    for (const QString& copy : scaledCopies_.values(key))
        if (const auto found = index_.constFind(copy); found != index_.constEnd()) evict(*found);
}

void ThumbnailCache::hold(const QString& key, const QString& whole, QImage image, std::optional<FileIdentity> file) {
    if (known_.size() < kMissingLimit || known_.contains(whole)) known_.insert(whole, file);
    if (const auto found = index_.constFind(key); found != index_.constEnd()) evict(*found);
    const auto size = static_cast<std::size_t>(image.sizeInBytes());
    // An image larger than the whole cache is shown by whoever loaded it but not held.
    if (size > byteLimit_) return;
    while (bytes_ + size > byteLimit_ && !entries_.empty()) evict(std::prev(entries_.end()));
    entries_.push_front(Entry{key, whole, std::move(image), file});
    index_.insert(key, entries_.begin());
    if (key != whole) scaledCopies_.insert(whole, key);
    bytes_ += size;
}

void ThumbnailCache::evict(std::list<Entry>::iterator it) {
    bytes_ -= static_cast<std::size_t>(it->image.sizeInBytes());
    index_.remove(it->key);
    if (it->key != it->whole) scaledCopies_.remove(it->whole, it->key);
    entries_.erase(it);
}

}  // namespace dorvik
