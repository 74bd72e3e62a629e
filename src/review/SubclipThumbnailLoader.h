#pragma once
// Loads one subclip thumbnail, waiting for a file that may still be being written: it looks for the subclip's
// own file a few times at a fixed interval and falls back to the parent clip's thumbnail. Files decode off the
// GUI thread; each start() begins a new run, and results of an earlier run are dropped.
#include "review/ThumbnailRetry.h"
#include "store/DebounceClock.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace dorvik {

class SubclipThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // Reads and decodes one image file; a null image when it is missing, unreadable or not an image.
    using Decode = std::function<QCoro::Task<QImage>(std::filesystem::path)>;

    struct Schedule {
        bool fallbackFirst;       // show the parent's thumbnail while waiting for the subclip's own
        ThumbnailRetry retry;     // looks for the subclip's own file, each that finds nothing followed by a wait
        bool fallbackAfterTries;  // hand over the parent's thumbnail (or nothing) once the tries run out
    };
    // The subclip list: 4 looks 0.5 s apart, then the parent's thumbnail at 2 s.
    static Schedule listSchedule();
    // The sidebar: the parent's thumbnail at once, then 8 looks 0.3 s apart; ends at 2.4 s.
    static Schedule sidebarSchedule();

    enum class Source { primary, fallback };

    SubclipThumbnailLoader(Schedule schedule, std::shared_ptr<DebounceClock> clock, Decode decode = decodeFile,
                           QObject* parent = nullptr);
    ~SubclipThumbnailLoader() override;

    // Cancels the run before and starts a new one. `showingImage`: the view already has an image of its own, so
    // the sidebar's first look at the parent's thumbnail is skipped.
    void start(std::optional<std::filesystem::path> primary, std::optional<std::filesystem::path> fallback,
               bool showingImage = false);
    void cancel();
    bool isRunning() const { return running_; }

    // Reads the whole file afresh on the background pool, held in no cache.
    static QCoro::Task<QImage> decodeFile(std::filesystem::path file);

signals:
    // An image to show. From the fallback step at the end of the tries it may be null: the view then shows
    // no image.
    void imageReady(const QImage& image, dorvik::SubclipThumbnailLoader::Source source);
    void finished();

private:
    enum class Step { fallbackFirst, primary, fallbackLast };
    void tryPrimary(std::uint64_t run);
    void waitThenContinue(std::uint64_t run);
    void endOfTries(std::uint64_t run);
    void decode(const std::filesystem::path& file, std::uint64_t run, Step step);
    QCoro::Task<> decodeStep(std::filesystem::path file, std::uint64_t run, Step step);
    void decoded(const QImage& image, std::uint64_t run, Step step);
    void finish();

    Schedule schedule_;
    std::shared_ptr<DebounceClock> clock_;
    Decode decode_;
    std::optional<std::filesystem::path> primary_, fallback_;
    std::unique_ptr<DebounceClock::Wait> wait_;
    std::uint64_t run_ = 0;
    int tries_ = 0;
    bool running_ = false;
};

}  // namespace dorvik
