#include "reframe_ui/views/ReframeClipSidebar.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/VideoThumbnail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace dorvik {

namespace rs = reframe_sidebar;

namespace {
constexpr int kClipRowHeight = 12 + 44;     // insets 6 + 6 around a 56 × 44 fitted thumbnail
constexpr int kSubclipRowHeight = 8 + 32;   // insets 4 + 4 around two lines
constexpr int kEmptyHeight = 40;
}  // namespace

// The painted column of rows.
class ReframeClipSidebar::Rows : public QWidget {
public:
    Rows(ReframeClipSidebar& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

    int rowHeight(std::size_t i) const { return owner_.rows_[i].subclip ? kSubclipRowHeight : kClipRowHeight; }
    // A divider follows each clip's last row.
    bool endsClip(std::size_t i) const { return i + 1 == owner_.rows_.size() || !owner_.rows_[i + 1].subclip; }

    QRect rect(std::size_t index) const {
        int y = 0;
        for (std::size_t i = 0; i < index; ++i) y += rowHeight(i) + (endsClip(i) ? 1 : 0);
        return {0, y, width(), rowHeight(index)};
    }

    int total() const {
        if (owner_.rows_.empty()) return kEmptyHeight;
        const QRect last = rect(owner_.rows_.size() - 1);
        return last.bottom() + 2;
    }

    QSize sizeHint() const override { return {200, total()}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TextScaler* scaler = owner_.scaler_;
        const QFont regular = scaler ? scaler->font(12) : font();
        const QFont mono = scaler ? scaler->font(12, QFont::Normal, FontDesign::monospaced) : font();
        if (owner_.rows_.empty()) {
            p.setFont(regular);
            p.setPen(view_style::secondaryText());
            p.drawText(QRect(10, 10, width() - 20, kEmptyHeight - 10), Qt::AlignLeft | Qt::TextWordWrap,
                       rs::emptyText(owner_.filter_));
            return;
        }
        const QRect exposed = event->rect();
        int y = 0;
        for (std::size_t i = 0; i < owner_.rows_.size(); ++i) {
            const int h = rowHeight(i);
            const QRect row(0, y, width(), h);
            y += h + (endsClip(i) ? 1 : 0);
            if (!row.intersects(exposed)) {
                if (row.top() > exposed.bottom()) break;
                continue;
            }
            const rs::Row& r = owner_.rows_[i];
            switch (rs::highlight(r.item(), owner_.inputs_.selectedVideoId, owner_.inputs_.activeSubclipId,
                                  owner_.inputs_.multiSelection)) {
                case rs::Highlight::open: p.fillRect(row, style::withAlpha(style::appAccentColor(), 56)); break;
                case rs::Highlight::multiSelected: p.fillRect(row, style::withAlpha(style::rangeColor(), 41)); break;
                case rs::Highlight::none: break;
            }
            if (!r.subclip) {
                const QRectF thumb(8, row.top() + 6, 56, 44);
                QImage image;
                if (owner_.inputs_.thumbnailPath) {
                    if (const auto path = owner_.inputs_.thumbnailPath(*r.clip)) {
                        image = owner_.thumbnails_.cached(*path);
                        if (image.isNull()) owner_.thumbnails_.request(*path);
                    }
                }
                VideoThumbnail::paint(p, thumb, image);
                const int textX = 8 + 56 + 8;
                const int textW = width() - textX - 8;
                p.setFont(regular);
                p.setPen(view_style::primaryText());
                const QString name = QFontMetrics(regular).elidedText(QString::fromStdString(r.clip->fileName),
                                                                      Qt::ElideMiddle, textW);
                p.drawText(QRect(textX, row.top() + 10, textW, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
                p.setFont(mono);
                p.setPen(view_style::secondaryText());
                p.drawText(QRect(textX, row.top() + 30, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
                           rs::durationText(r.clip->durationSeconds));
            } else {
                p.fillRect(QRectF(18, row.top() + (h - 20) / 2.0, 2, 20), style::withAlpha(style::appAccentColor(), 128));
                const QIcon scissors = symbols::icon(QStringLiteral("scissors"), view_style::secondaryText());
                scissors.paint(&p, QRect(28, row.top() + (h - 12) / 2, 12, 12));
                const int textX = 48;
                const int textW = width() - textX - 8;
                p.setFont(regular);
                p.setPen(view_style::primaryText());
                const QString name =
                    QFontMetrics(regular).elidedText(rs::subclipName(*r.subclip), Qt::ElideMiddle, textW);
                p.drawText(QRect(textX, row.top() + 4, textW, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
                p.setFont(mono);
                p.setPen(view_style::secondaryText());
                p.drawText(QRect(textX, row.top() + 20, textW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                           rs::subclipRangeText(*r.subclip));
            }
            if (endsClip(i)) p.fillRect(QRect(0, row.bottom() + 1, width(), 1), style::veilF(0.25f * 0.2f));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        for (std::size_t i = 0; i < owner_.rows_.size(); ++i) {
            if (!rect(i).contains(event->position().toPoint())) continue;
            if (owner_.onClick) owner_.onClick(owner_.rows_[i].item(), rs::tapModifier(event->modifiers()));
            return;
        }
    }

private:
    ReframeClipSidebar& owner_;
};

ReframeClipSidebar::ReframeClipSidebar(ThumbnailCache& thumbnails, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), thumbnails_(thumbnails), scaler_(scaler) {
    view_style::fillBackground(this, style::veilF(0.1f));
    setFixedWidth(200);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 14, 10, 6);
    auto* title = new QLabel(QStringLiteral("Clips"), this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("clipCount"));
    if (scaler_) {
        scaler_->apply(title, 12, QFont::DemiBold);
        scaler_->apply(count_, 12, QFont::Normal, FontDesign::monospaced);
    }
    view_style::setTextColor(title, view_style::secondaryText());
    view_style::setTextColor(count_, view_style::secondaryText());
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(count_);
    column->addLayout(header);

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(10, 0, 10, 8);
    filters->setSpacing(0);
    all_ = new QPushButton(rs::filterLabel(rs::Filter::all), this);
    selects_ = new QPushButton(rs::filterLabel(rs::Filter::selects), this);
    for (QPushButton* b : {all_, selects_}) {
        b->setFocusPolicy(Qt::NoFocus);
        if (scaler_) scaler_->apply(b, 11);
        filters->addWidget(b, 1);
    }
    connect(all_, &QPushButton::clicked, this, [this] { setFilter(rs::Filter::all); });
    connect(selects_, &QPushButton::clicked, this, [this] { setFilter(rs::Filter::selects); });
    column->addLayout(filters);
    column->addWidget(view_style::divider(this, 0.4));

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_style::setLook(scroll_, view_style::Look::slimScrollList);
    list_ = new Rows(*this, scroll_);
    list_->setObjectName(QStringLiteral("reframeClipRows"));
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);
    connect(&thumbnails_, &ThumbnailCache::imageReady, list_, [this] { list_->update(); });
    rebuild();
}

QWidget* ReframeClipSidebar::list() const { return list_; }

QRect ReframeClipSidebar::rowRect(std::size_t index) const { return list_->rect(index); }

void ReframeClipSidebar::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void ReframeClipSidebar::setFilter(rs::Filter filter) {
    filter_ = filter;
    rebuild();
}

void ReframeClipSidebar::rebuild() {
    visible_ = rs::visibleClips(inputs_.videos, filter_);
    rows_ = rs::rows(visible_);
    count_->setText(rs::countText(visible_.size()));
    view_style::styleSegment(all_, filter_ == rs::Filter::all);
    view_style::styleSegment(selects_, filter_ == rs::Filter::selects);
    list_->setMinimumHeight(list_->total());
    list_->updateGeometry();
    list_->update();
}

}  // namespace dorvik
