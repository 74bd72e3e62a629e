#pragma once
// The subclips of one clip as short bars on a strip that stands for the clip's timeline. The active
// subclip's bar is drawn in the full accent colour, the others fainter; clicking a bar hands its subclip to
// the caller. It changes nothing itself.
#include "model/Subclip.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class SubclipBarsView : public QWidget {
    Q_OBJECT
public:
    explicit SubclipBarsView(QWidget* parent = nullptr, double barHeight = 6, double rowHeight = 12);

    // The bars in drawing order, the length of the timeline and the active subclip's id.
    void setSubclips(std::vector<Subclip> subclips, double duration, std::optional<std::string> activeSubclipId);
    void setOnSelectSubclip(std::function<void(const Subclip&)> onSelect) { onSelect_ = std::move(onSelect); }

    std::vector<QRectF> bars() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<std::size_t> barAt(const QPointF& point) const;

    double barHeight_, rowHeight_;
    std::vector<Subclip> subclips_;
    double duration_ = 0;
    std::optional<std::string> activeId_;
    std::function<void(const Subclip&)> onSelect_;
    std::optional<std::size_t> pressed_;
};

}  // namespace dorvik
