#pragma once
// The pictures of a filmstrip scrubber's cells, read off the GUI thread. Each position of the strip keeps
// its picture until a read of a new file for that position completes, so swapping plain frames for their
// colour copies never flashes black; a read that a newer file (or a shorter list) has overtaken is dropped.
#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace dorvik {

class FilmstripFrameLoader : public QObject {
    Q_OBJECT
public:
    // Reads one file, blocking, on the background pool; a null image for a missing or unreadable file.
    using Reader = std::function<QImage(const std::filesystem::path&)>;

    explicit FilmstripFrameLoader(QObject* parent = nullptr);
    FilmstripFrameLoader(Reader reader, QObject* parent = nullptr);

    // The files to show, left to right. Only positions whose file changed are read again.
    void setFrames(const std::vector<std::filesystem::path>& frames);

    int count() const { return static_cast<int>(cells_.size()); }
    const std::filesystem::path& frame(int index) const { return cells_.at(static_cast<std::size_t>(index)).file; }
    // The picture at a position; null until one has been read (the cell shows black).
    const QImage& image(int index) const { return cells_.at(static_cast<std::size_t>(index)).image; }
    // Reads started and not yet back, the overtaken ones included.
    int pendingReads() const { return pending_; }

signals:
    void imageChanged(int index);

private:
    struct Cell {
        std::filesystem::path file;
        QImage image;
        std::uint64_t generation = 0;  // of the read whose result the cell waits for
    };
    void startRead(int index);
    void finishRead(int index, std::uint64_t generation, QImage image);

    Reader reader_;
    std::vector<Cell> cells_;
    std::uint64_t nextGeneration_ = 0;
    int pending_ = 0;
};

}  // namespace dorvik
