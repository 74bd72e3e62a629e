#pragma once
// A clip's filmstrip as one strip of pictures across the width; pressing or dragging on it reports the
// position as a fraction of the width. It knows nothing of durations: the caller turns fractions into times.
#include "review/FilmstripFrameLoader.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

namespace dorvik {

class TextScaler;

class FilmstripScrubberView : public QWidget {
    Q_OBJECT
public:
    explicit FilmstripScrubberView(TextScaler* scaler, QWidget* parent = nullptr);

    // The pictures to show, left to right, and whether a filmstrip is being made for the clip.
    void setFrames(const std::vector<std::filesystem::path>& frames, bool isGenerating);
    // Called with 0 … 1 at the press and at every movement while the button is held, not at the release.
    void setOnSeek(std::function<void(double)> onSeek) { onSeek_ = std::move(onSeek); }

    const FilmstripFrameLoader& pictures() const { return pictures_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void seek(double x);

    TextScaler* scaler_;
    FilmstripFrameLoader pictures_;
    bool isGenerating_ = false;
    std::function<void(double)> onSeek_;
};

}  // namespace dorvik
