// Scrolling a clip list of 10,000 rows offscreen, each row drawing its clip's thumbnail (a few hundred
// distinct JPEG files, read off the GUI thread into the shared thumbnail cache) beside its file name.
// Measures each frame (pending events, the scroll, the synchronous repaint) and the repaint alone, as
// max / p95 / median, in three passes: a fast fling down the whole list with the cache cold, the fling
// back up, and a slow scroll; then the memory the cache holds. Target: every frame under 16 ms.
// Usage: bench_thumbnails [rows, default 10000] [distinct thumbnails, default 300]
#include "BenchTiming.h"
#include "kit/views/Style.h"
#include "platform/Background.h"
#include "platform/ImageIOHelper.h"
#include "review/ThumbnailCache.h"
#include "review_ui/views/VideoThumbnail.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThreadPool>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace dorvik;
namespace fs = std::filesystem;

constexpr int kRowHeight = 57;
constexpr QSize kThumb(80, 45);

class ClipRows : public QAbstractListModel {
public:
    ClipRows(int rows, std::vector<fs::path> thumbnails) : rows_(rows), thumbnails_(std::move(thumbnails)) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) return QStringLiteral("C%1_take.mov").arg(index.row(), 5, 10, QLatin1Char('0'));
        if (role == Qt::UserRole)
            return QString::fromStdString(thumbnails_[(index.row() * 7919) % thumbnails_.size()].string());
        return {};
    }

private:
    int rows_;
    std::vector<fs::path> thumbnails_;
};

// Draws what the cache holds and asks for what it lacks; the view repaints when an image arrives.
class ClipRowDelegate : public QStyledItemDelegate {
public:
    explicit ClipRowDelegate(ThumbnailCache& cache) : cache_(cache) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const fs::path file = index.data(Qt::UserRole).toString().toStdString();
        QImage image = cache_.cached(file);
        if (image.isNull()) cache_.request(file);
        const QRect thumb(option.rect.left() + 10, option.rect.top() + 6, kThumb.width(), kThumb.height());
        VideoThumbnail::paint(*painter, QRectF(thumb), image);
        painter->setPen(view_style::primaryText());
        painter->drawText(option.rect.adjusted(kThumb.width() + 20, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

private:
    ThumbnailCache& cache_;
};

struct Samples {
    std::vector<double> frame, paint, paintCpu;
};

// CPU time of the GUI thread: unlike wall-clock time it does not grow while other work on a shared
// machine holds the core.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * (values.size() - 1) + 0.5))];
}

void print(const char* pass, const Samples& s) {
    std::printf("%-34s %4zu frames | frame max %6.2f p95 %5.2f median %5.2f | paint max %6.2f p95 %5.2f | "
                "paint CPU max %5.2f p95 %5.2f ms\n",
                pass, s.frame.size(), quantile(s.frame, 1.0), quantile(s.frame, 0.95), quantile(s.frame, 0.5),
                quantile(s.paint, 1.0), quantile(s.paint, 0.95), quantile(s.paintCpu, 1.0),
                quantile(s.paintCpu, 0.95));
}

// Scrolls from `from` to `to` (scroll bar values) by `step` per frame.
Samples scroll(QListView& view, int from, int to, int step) {
    Samples s;
    QScrollBar* bar = view.verticalScrollBar();
    const int direction = to >= from ? 1 : -1;
    for (int value = from;; value += direction * step) {
        const int clamped = direction > 0 ? std::min(value, to) : std::max(value, to);
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents();
        bar->setValue(clamped);
        QElapsedTimer paint;
        paint.start();
        const double cpu = threadCpuMs();
        view.viewport()->repaint();
        s.paintCpu.push_back(threadCpuMs() - cpu);
        s.paint.push_back(paint.nsecsElapsed() / 1e6);
        s.frame.push_back(frame.nsecsElapsed() / 1e6);
        if (clamped == to) break;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    view_style::applyApplicationStyle(app);
    const int rows = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10'000;
    const int distinct = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;

    QTemporaryDir dir;
    std::vector<fs::path> thumbnails;
    for (int i = 0; i < distinct; ++i) {
        // Mostly landscape clip thumbnails, every tenth a portrait one.
        const QSize size = i % 10 == 9 ? QSize(180, 320) : QSize(320, 180);
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
        p.fillRect(image.rect(), gradient);
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        p.end();
        thumbnails.push_back(fs::path(dir.path().toStdString()) / ("thumb-" + std::to_string(i) + ".jpg"));
        ImageIOHelper::writeJPEG(image, thumbnails.back(), 0.7);
    }

    ThumbnailCache cache;
    ClipRows model(rows, thumbnails);
    ClipRowDelegate delegate(cache);
    QListView view;
    view.setUniformItemSizes(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(360, 800);
    view.show();
    QObject::connect(&cache, &ThumbnailCache::imageReady, view.viewport(), [&view] { view.viewport()->update(); });
    // Reads for rows that scrolled out of sight are not worth making; visible rows ask again as they paint.
    QObject::connect(view.verticalScrollBar(), &QScrollBar::valueChanged, &cache, [&cache] { cache.dropPending(); });
    QCoreApplication::processEvents();

    const int end = view.verticalScrollBar()->maximum();
    const int fling = 20 * kRowHeight;  // 20 rows a frame
    std::printf("%d rows, %d distinct thumbnails (320 x 180 JPEG, every tenth 180 x 320), viewport 360 x 800\n", rows,
                distinct);
    const Samples down = scroll(view, 0, end, fling);
    print("fling down, cold cache (20 rows/f)", down);
    const Samples up = scroll(view, end, 0, fling);
    print("fling up (20 rows/f)", up);
    const Samples slow = scroll(view, 0, std::min(end, 2000 * kRowHeight), 2 * kRowHeight);
    print("slow scroll, 2,000 rows (2 rows/f)", slow);
    background::waitForPool();
    QCoreApplication::processEvents();

    // BENCH_SCREENSHOT=<file.png> keeps a picture of the list as the slow scroll left it.
    if (const char* shot = std::getenv("BENCH_SCREENSHOT")) view.grab().save(QString::fromLocal8Bit(shot));

    std::vector<double> all;
    for (const Samples* s : {&down, &up, &slow}) all.insert(all.end(), s->frame.begin(), s->frame.end());
    const double worst = quantile(all, 1.0);
    std::vector<double> cpu;
    for (const Samples* s : {&down, &up, &slow}) cpu.insert(cpu.end(), s->paintCpu.begin(), s->paintCpu.end());
    std::printf("thumbnail cache: %zu images, %.1f MiB held (limit %.0f MiB)\n", cache.imageCount(),
                cache.bytesHeld() / 1048576.0, cache.byteLimit() / 1048576.0);
    std::printf("worst paint %.2f ms CPU\n", quantile(cpu, 1.0));
    bench::Targets targets;
    targets.below("worst frame, wall clock (every frame under 16 ms)", worst, 16, " ms");
    return targets.status();
}
