#pragma once
// The thin timeline under a player: the track, the played part and the playhead, and, where the screen has
// draft in and out points, two amber brackets with the range between them shaded. A press or drag anywhere
// seeks; a press on a bracket that can be dragged moves that bracket instead. It keeps no state: the
// caller moves the playhead and the points, usually in answer to the bar's own callbacks.
#include "review_ui/ScrubBarLayout.h"

#include <QWidget>

#include <functional>

namespace dorvik {

class ScrubberView : public QWidget {
    Q_OBJECT
public:
    explicit ScrubberView(QWidget* parent = nullptr, scrub_bar::Metrics metrics = {});

    void setValues(const scrub_bar::Values& values);
    const scrub_bar::Values& values() const { return values_; }

    // Called with the time to seek to, in seconds.
    void setOnSeek(std::function<void(double)> onSeek) { onSeek_ = std::move(onSeek); }
    // Called with the time under the pointer while that bracket is dragged; without one the bracket is drawn
    // but cannot be dragged. The bar keeps no order between the points: the caller decides what to keep.
    void setOnDraftInChanged(std::function<void(double)> onChanged) { onDraftInChanged_ = std::move(onChanged); }
    void setOnDraftOutChanged(std::function<void(double)> onChanged) { onDraftOutChanged_ = std::move(onChanged); }

    scrub_bar::Layout currentLayout() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drive(double x);

    scrub_bar::Metrics metrics_;
    scrub_bar::Values values_;
    std::function<void(double)> onSeek_, onDraftInChanged_, onDraftOutChanged_;
    // What the press that is still held drives.
    std::optional<scrub_bar::Target> held_;
};

}  // namespace dorvik
