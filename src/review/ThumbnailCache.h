#pragma once
// The images of clip and subclip thumbnails, read off the GUI thread and held in one cache that every
// thumbnail of a window shares, bounded by the bytes of the decoded images (least recently used go
// first). Views await load(); item delegates, which paint and cannot wait, ask cached() and request()
// and repaint on imageReady. Requested reads run a few at a time and the rest wait in line, so a list of
// thousands of rows never has more decoded images waiting for a busy GUI thread than that. Lives on the
// GUI thread.
#include "review/ThumbnailRetry.h"
#include "platform/base/FileIdentity.h"
#include "platform/base/StopFlag.h"
#include "store/DebounceClock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    // Reads and decodes one image file; runs on the pool. A null image for a missing, unreadable or
    // undecodable file.
    using Reader = std::function<QImage(const std::filesystem::path&)>;

    static constexpr std::size_t kDefaultByteLimit = std::size_t(64) << 20;
    // Requested reads under way at once; the rest wait in line.
    static constexpr int kReadsInFlight = 4;

    explicit ThumbnailCache(std::size_t byteLimit = kDefaultByteLimit, Reader reader = readImageFile,
                            std::shared_ptr<DebounceClock> clock = DebounceClock::system(), QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The whole file decoded, at most 32 MiB of it; null when it is missing, unreadable or no image.
    static QImage readImageFile(const std::filesystem::path& file);
    // The same file's bytes, undecoded; nothing when it is missing, unreadable or over the cap.
    static std::optional<std::string> readImageBytes(const std::filesystem::path& file);

    // The image held for `file`, marked as recently used; null when none is held. With a `fit` (pixels), the
    // copy scaled down to fit within it, which request() with the same `fit` reads: a row that draws a small
    // picture holds a small one rather than the whole image. Answered from memory, without a file call: a file
    // written again at its path is found by recheck().
    QImage cached(const std::filesystem::path& file, QSize fit = {});

    // What is known of `file` (its identity; none when it is not there), from memory: for painters, which make no
    // file call. A file not known yet is looked at on the pool and counts as not there until then; imageReady
    // tells when it turns out to be there.
    std::optional<FileIdentity> knownFile(const std::filesystem::path& file);
    // knownFile as a lookup; the cache must outlive it.
    FileLookup lookup();
    // Looks again, on the pool, at every file known or held (thumbnails were written or removed): an image read
    // from a file that is now another (by inode, size and modification time) or gone is dropped, and imageReady
    // tells of each file whose state changed, so that painters ask for it as it now is.
    void recheck();

    // Reads `file` afresh off the GUI thread and holds what decoded. Null when nothing did.
    QCoro::Task<QImage> load(std::filesystem::path file);
    // Tries up to `retry.tries` reads, `retry.interval` apart on the clock, until one decodes. A raised
    // `stop` ends the tries before the next one starts and gives null.
    QCoro::Task<QImage> load(std::filesystem::path file, ThumbnailRetry retry, StopFlagPtr stop);

    // For painters: reads `file` (at once, or when a read ends if kReadsInFlight are under way) unless its
    // image is held, a read of it is asked for already, or an earlier request found nothing there (until
    // forget() or forgetMissing()). Emits imageReady when an image arrives. With a `fit`, what is held is
    // the image scaled down (keeping its shape) to fit within that many pixels.
    void request(const std::filesystem::path& file, QSize fit = {});
    // Reads requested but not yet started are dropped, those in line included (their rows scrolled out of
    // sight); their files may be requested again.
    void dropPending();
    // Forgets what is known of `file` (a rewritten thumbnail), its scaled copies included: the next request
    // reads it again.
    void forget(const std::filesystem::path& file);
    // Forgets which files were found missing, so that painters ask for them again (the project changed
    // and thumbnails may have been written since).
    void forgetMissing() { missing_.clear(); }

    std::size_t bytesHeld() const { return bytes_; }
    std::size_t imageCount() const { return entries_.size(); }
    std::size_t byteLimit() const { return byteLimit_; }

signals:
    // An image of `file` arrived, or what is known of the file changed.
    void imageReady(const QString& file);

private:
    struct Entry {
        QString key;
        QString whole;  // the key of the whole image; differs from `key` for a scaled copy
        QImage image;
        std::optional<FileIdentity> file;  // the file as it was when the image was read from it
    };
    struct Read {
        QString key;
        QString whole;  // the key of the whole image
        std::filesystem::path file;
        QSize fit;
    };

    QCoro::Task<> fetch(Read read);
    // Looks at the files asked about, on the pool, one batch at a time.
    void startExamining();
    QCoro::Task<> examine(std::vector<std::filesystem::path> files);
    void learn(const QString& whole, std::optional<FileIdentity> file);
    // Starts reads from the line while fewer than kReadsInFlight are under way.
    void startQueued();
    void hold(const QString& key, const QString& whole, QImage image, std::optional<FileIdentity> file);
    void evict(std::list<Entry>::iterator it);

    std::size_t byteLimit_;
    Reader reader_;
    std::shared_ptr<DebounceClock> clock_;
    std::list<Entry> entries_;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
    QMultiHash<QString, QString> scaledCopies_;  // a whole image's key -> the keys of its scaled copies held
    QSet<QString> inFlight_;                     // requested: under way or in line
    std::deque<Read> queued_;
    int reading_ = 0;
    QSet<QString> missing_;  // whole images' keys: a file that is missing is missing at every size
    QHash<QString, std::optional<FileIdentity>> known_;  // whole images' keys: what each file was when last seen
    std::vector<std::filesystem::path> toExamine_;        // asked about and not known, or to be looked at again
    QSet<QString> examining_;                             // their keys, and those of the batch under way
    bool examineRunning_ = false;
    bool recheckAgain_ = false;  // a recheck asked for while a batch was under way
    // Raised by dropPending(); a queued read compares it with the value it was requested under.
    std::shared_ptr<std::atomic<quint64>> epoch_ = std::make_shared<std::atomic<quint64>>(0);
    // Lets a read that finishes after the cache is gone see that it is.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dorvik
