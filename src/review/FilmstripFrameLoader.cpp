/*
 * Reads the pictures of a strip in the background and announces each one that arrives. setFrames
 * notes the files and starts a read for each changed position, stamped with a new generation.
 * finishRead takes a result only while its cell still carries that stamp, and until then the cell
 * shows its previous picture.
 */
#include "review/FilmstripFrameLoader.h"

#include "platform/Background.h"
#include "review/FilmstripService.h"

#include <QPointer>

#include <utility>

namespace dorvik {

namespace {

constexpr char kLog[] = "FilmstripScrubber";

// The parameters are taken by value because the coroutine goes on after startRead has returned.
QCoro::Task<> readInto(FilmstripFrameLoader::Reader reader, std::filesystem::path file,
                       std::function<void(QImage)> deliver) {
    auto read = [reader = std::move(reader), file = std::move(file)]() -> QImage {
        try {
            return reader(file);
        } catch (...) {
            return {};  // an unreadable picture is a black cell, whatever the reader says
        }
    };
    QImage image = co_await background::run(std::move(read));
    deliver(std::move(image));
}

}  // namespace

FilmstripFrameLoader::FilmstripFrameLoader(QObject* parent) : FilmstripFrameLoader(&FilmstripService::readFrame, parent) {}

FilmstripFrameLoader::FilmstripFrameLoader(Reader reader, QObject* parent) : QObject(parent), reader_(std::move(reader)) {}

void FilmstripFrameLoader::setFrames(const std::vector<std::filesystem::path>& frames) {
    const std::size_t old = cells_.size();
    cells_.resize(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The test against `old` makes a new cell read even if its file is an empty path, which
        // would equal the cell's default.
        if (i < old && cells_[i].file == frames[i]) continue;
        cells_[i].file = frames[i];
        startRead(static_cast<int>(i));
    }
}

void FilmstripFrameLoader::startRead(int index) {
    const std::uint64_t generation = ++nextGeneration_;
    cells_[static_cast<std::size_t>(index)].generation = generation;
    ++pending_;
    // Becomes null when the loader is destroyed, so a late read is then dropped.
    QPointer<FilmstripFrameLoader> self(this);
    std::function<void(QImage)> deliver = [self, index, generation](QImage image) {
        if (self) self->finishRead(index, generation, std::move(image));
    };
    background::detach(readInto(reader_, cells_[static_cast<std::size_t>(index)].file, std::move(deliver)), kLog);
}

void FilmstripFrameLoader::finishRead(int index, std::uint64_t generation, QImage image) {
    // Counted before the test below, because overtaken reads were counted at their start too.
    --pending_;
    // Generations are unique across positions, so a position dropped and filled again ignores old reads.
    if (index >= count() || cells_[static_cast<std::size_t>(index)].generation != generation) return;
    cells_[static_cast<std::size_t>(index)].image = std::move(image);
    emit imageChanged(index);
}

}  // namespace dorvik
