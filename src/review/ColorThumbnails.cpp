/*
 * Keeps the graded and turned JPEG copies of a clip's cached thumbnails in line with its colour
 * grade and manual rotation. renderColorVariants grades the clip and subclip thumbnails and hands
 * back the filmstrip frames for a separate pass, while renderRotatedVariants turns each picture
 * and then grades it. Both start from the plain files, so a new grade or angle is not applied on
 * top of an older one. Each copy carries the text built by madeFrom, which recordedMadeFrom reads
 * back for comparison. The files in the cache folder are the only state, and a stop leaves those
 * already written in place.
 */
#include "review/ColorThumbnails.h"

#include "color/engine/QImageGrading.h"
#include "model/CacheFiles.h"
#include "model/ContentHasher.h"
#include "model/ProjectCache.h"
#include "model/RecordKey.h"
#include "platform/ImageIOHelper.h"
#include "platform/base/Uuid.h"
#include "review/FilmstripService.h"
#include "review/ThumbnailCache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace dorvik::ColorThumbnails {

namespace fs = std::filesystem;

namespace {

// An empty flag pointer means that the work cannot be stopped.
bool stopped(const StopFlagPtr& stop) { return stop && stop->stopRequested(); }

// Both never through a link below the folder that holds the cache.
void removeQuietly(const fs::path& cache, const fs::path& file) { cache_files::remove(cache, file); }

// The key of the picture's text that records what it was made from (a comment of the JPEG file).
constexpr const char* kMadeFromKey = "QuivaneDorvikMadeFrom";

// Takes the image by value because setText changes it. A null image, from a missing plain file or
// a failed render, returns before the write and so leaves any older copy in place.
void writeQuietly(QImage image, const fs::path& cache, const fs::path& file, const std::string& made) {
    if (image.isNull()) return;
    image.setText(QString::fromLatin1(kMadeFromKey), QString::fromStdString(made));
    try {
        ImageIOHelper::writeCacheJPEG(image, cache, file, kJPEGQuality);
    } catch (const std::exception&) {
        // The older copy, if any, stays until a later render can write one.
    }
}

QImage readImage(const fs::path& file) {
    // The error_code overload makes a failed lookup count as a missing file instead of throwing.
    std::error_code error;
    if (!fs::exists(file, error)) return {};
    return ThumbnailCache::readImageFile(file);
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test has to come first: for a text shorter than the suffix the subtraction would
    // wrap around and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

fs::path plainThumbnail(const fs::path& cache, const std::string& clipId) {
    return cache / project_cache::thumbnail(clipId);
}
fs::path colorThumbnail(const fs::path& cache, const std::string& clipId) {
    return cache / project_cache::thumbnail(clipId, project_cache::Variant::color);
}
fs::path rotatedThumbnail(const fs::path& cache, const std::string& clipId) {
    return cache / project_cache::thumbnail(clipId, project_cache::Variant::rotated);
}
fs::path plainSubclipThumbnail(const fs::path& cache, const std::string& subclipId) {
    return cache / project_cache::subclipThumbnail(subclipId);
}
fs::path colorSubclipThumbnail(const fs::path& cache, const std::string& subclipId) {
    return cache / project_cache::subclipThumbnail(subclipId, project_cache::Variant::color);
}
fs::path rotatedSubclipThumbnail(const fs::path& cache, const std::string& subclipId) {
    return cache / project_cache::subclipThumbnail(subclipId, project_cache::Variant::rotated);
}

std::vector<fs::path> filmstripFrames(const fs::path& cache, const std::string& clipId) {
    std::vector<fs::path> frames;
    // FilmstripService::folder throws for an id that is not a UUID, so this test turns that case
    // into an empty list.
    if (!isUuidString(clipId)) return frames;
    // A filmstrip reached through a link counts as none.
    const fs::path relative = FilmstripService::folder({}, clipId);
    if (!cache_files::openFolder(cache, relative, false)) return frames;
    const fs::path folder = cache / relative;
    std::error_code error;
    // With the error_code forms a failed open or step ends the loop through the error test, before
    // the iterator is read again.
    for (fs::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The last test is needed because "frame-03.color.jpg" also starts with "frame-" and ends
        // with ".jpg".
        if (name.starts_with("frame-") && endsWith(name, ".jpg") && !endsWith(name, ".color.jpg"))
            frames.push_back(it->path());
    }
    // A listing that broke off is dropped whole, so callers do not take part of a strip for all of
    // it.
    if (error) return {};
    // Directory order is unspecified. The two-digit numbers make name order the frame order, with
    // frame-02.jpg before frame-10.jpg.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return frames;
}

bool isNeutral(const std::optional<ColorAdjustment>& grade) { return !grade || grade->isNeutral(); }

// An absent rotation and 0 give the same text, as do an absent and a neutral grade: rotation 90
// without a grade gives "rotation 90, grade none". The wording is stored in the pictures, so
// changing it makes existing copies stop matching.
std::string madeFrom(std::optional<int> rotation, const std::optional<ColorAdjustment>& grade) {
    std::string made = "rotation " + (rotation && *rotation != 0 ? std::to_string(*rotation) : std::string("none"));
    if (isNeutral(grade)) return made + ", grade none";
    // Every field of the grade, numbers to the bit, as a digest: the text stays short and plain.
    std::string key;
    appendRecordKey(key, *grade);
    return made + ", grade " + ContentHasher::hex(ContentHasher::sha256(key));
}

std::optional<std::string> recordedMadeFrom(const fs::path& file) {
    const std::optional<std::string> bytes = ThumbnailCache::readImageBytes(file);
    if (!bytes) return std::nullopt;
    // fromRawData does not copy, so `bytes` must outlive the array, the buffer and the reader.
    // Declared first, it is destroyed last.
    QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QString made = reader.text(QString::fromLatin1(kMadeFromKey));
    // The reader gives an empty string for a key that is not there, which is reported as no
    // record.
    if (made.isEmpty()) return std::nullopt;
    return made.toStdString();
}

QImage gradedThumbnail(const fs::path& file, const std::optional<ColorAdjustment>& grade, ColorRenderService& colors) {
    // Returns null rather than the plain picture, so writeQuietly makes no graded copy for a
    // neutral grade.
    if (isNeutral(grade)) return {};
    std::error_code error;
    if (!fs::exists(file, error)) return {};
    const std::optional<std::string> bytes = ThumbnailCache::readImageBytes(file);
    if (!bytes) return {};
    return decodeGradedImage(*bytes, *grade, colors);
}

QImage rotatedThumbnail(const QImage& image, int degrees, const std::optional<ColorAdjustment>& grade,
                        ColorRenderService& colors) {
    // Qt's y axis points down, so a positive angle turns the picture clockwise as seen; quarter turns are
    // exact and the result starts at (0, 0).
    QImage turned = image.transformed(QTransform().rotate(degrees));
    // A failed turn leaves here as null and does not reach the grading.
    if (turned.isNull() || isNeutral(grade)) return turned;
    return gradedImage(std::move(turned), *grade, colors);
}

// The clip's own thumbnail is written without asking `stop`; the flag is first read before each
// subclip. An empty result can therefore mean a neutral grade, a stop or a clip with no frames.
std::vector<fs::path> renderColorVariants(const std::string& clipId, const std::optional<ColorAdjustment>& grade,
                                          const fs::path& cache, const std::vector<std::string>& subclipIds,
                                          ColorRenderService& colors, const StopFlagPtr& stop) {
    std::vector<fs::path> frames = filmstripFrames(cache, clipId);
    // The removals do not look at `stop`, so a neutral grade clears its copies in one go.
    if (isNeutral(grade)) {
        removeQuietly(cache, colorThumbnail(cache, clipId));
        for (const std::string& sub : subclipIds) removeQuietly(cache, colorSubclipThumbnail(cache, sub));
        // The names to remove derive from the plain frames found, so a graded copy whose plain
        // frame is gone is not reached here.
        for (const fs::path& frame : frames) removeQuietly(cache, FilmstripService::colorCopy(frame));
        return {};
    }
    // Graded copies are not turned, so their record says "rotation none" even when the clip has a
    // rotation.
    const std::string made = madeFrom(std::nullopt, grade);
    writeQuietly(gradedThumbnail(plainThumbnail(cache, clipId), grade, colors), cache, colorThumbnail(cache, clipId),
                 made);
    for (const std::string& sub : subclipIds) {
        if (stopped(stop)) return {};
        writeQuietly(gradedThumbnail(plainSubclipThumbnail(cache, sub), grade, colors), cache,
                     colorSubclipThumbnail(cache, sub), made);
    }
    // Catches a stop raised during the last write, so the caller is not handed frames to grade for
    // work already called off.
    if (stopped(stop)) return {};
    return frames;
}

void renderRotatedVariants(const std::string& clipId, std::optional<int> rotation,
                           const std::optional<ColorAdjustment>& grade, const fs::path& cache,
                           const std::vector<std::string>& subclipIds, ColorRenderService& colors,
                           const StopFlagPtr& stop) {
    // This return also guards the lambda below, which dereferences `rotation` without a test.
    if (!rotation || *rotation == 0) {
        removeQuietly(cache, rotatedThumbnail(cache, clipId));
        for (const std::string& sub : subclipIds) removeQuietly(cache, rotatedSubclipThumbnail(cache, sub));
        return;
    }
    // Gives null when the plain picture is missing or does not decode, and writeQuietly then skips
    // the write.
    const auto render = [&](const fs::path& plain) {
        const QImage image = readImage(plain);
        return image.isNull() ? QImage() : rotatedThumbnail(image, *rotation, grade, colors);
    };
    const QImage main = render(plainThumbnail(cache, clipId));
    // Asked between render and write, so a stop raised while the clip thumbnail was being turned
    // discards the result and keeps the older file.
    if (stopped(stop)) return;
    const std::string made = madeFrom(rotation, grade);
    writeQuietly(main, cache, rotatedThumbnail(cache, clipId), made);
    for (const std::string& sub : subclipIds) {
        if (stopped(stop)) return;
        writeQuietly(render(plainSubclipThumbnail(cache, sub)), cache, rotatedSubclipThumbnail(cache, sub), made);
    }
}

}  // namespace ColorThumbnails
