#pragma once
// A shoot of generated clips (thumbnails written into the project's cache folder, a few subclips, ratings,
// flags and marks) in a store, and the workspace window over it, shown offscreen.
#include "app/CommandBus.h"
#include "kit/views/ElidedLabel.h"
#include "kit/views/Style.h"
#include "platform/Background.h"
#include "platform/Settings.h"
#include "store/AppPreferences.h"
#include "store/ManualClock.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"
#include "support/TempFiles.h"
#include "workspace/ClipRowContent.h"
#include "workspace/views/ClipListDelegate.h"
#include "workspace/views/ClipListView.h"
#include "workspace/views/ProjectWorkspaceWindow.h"
#include "workspace/views/ReviewWorkspaceView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dorvik::workspace_test {

inline void writeThumbnail(const std::filesystem::path& file, int hue, const QString& caption) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 180);
    g.setColorAt(0, QColor::fromHsv(hue % 360, 120, 200));
    g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 70));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, caption);
    p.end();
    image.save(QString::fromStdString(file.string()), "JPG");
}

inline Project generatedShoot(const std::filesystem::path& folder, int clips = 9) {
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Harbour Shoot";
    p.filePath = (folder / "Harbour Shoot.qvdorvik").string();
    p.createdAt = p.updatedAt = test::sampleDate();
    const std::filesystem::path cache = folder / ".qvdorvik-cache";
    for (int i = 0; i < clips; ++i) {
        VideoItem c;
        c.id = "clip" + std::to_string(i);
        c.fileName = "A00" + std::to_string(1 + i / 4) + "_C0" + std::to_string(10 + i) + "_0412XY.MOV";
        c.sourcePath = "/footage/" + c.fileName;
        c.durationSeconds = 14.5 + i * 37.25;
        c.rating = i % 6;
        c.favorite = i % 4 == 1;
        c.hasSpeech = i % 3 == 0;
        c.selectedForExport = i % 3 == 1;
        c.reviewed = i % 2 == 0;
        c.rejected = i == 7;
        if (i % 4 == 1) c.tags = {"harbour", "golden hour"};
        c.createdAt = c.updatedAt = test::sampleDate(i);
        if (i == 2) {
            test::writeFile(folder / "hd" / "A001_C012_HD.mov", "hd");
            c.hdPath = (folder / "hd" / "A001_C012_HD.mov").string();
        }
        c.thumbnailPath = "thumbnails/" + c.id + ".jpg";
        writeThumbnail(cache / "thumbnails" / (c.id + ".jpg"), i * 40, QString::fromStdString(c.fileName));
        const int subclips = i == 0 ? 2 : i == 3 ? 1 : i == 4 ? 3 : 0;
        for (int k = 0; k < subclips; ++k) {
            Subclip s;
            s.id = c.id + "-s" + std::to_string(k);
            s.sourceVideoId = c.id;
            s.creationIndex = k + 1;
            s.inSeconds = 2.0 + k * 3;
            s.outSeconds = 4.5 + k * 3;
            s.rating = (k + 3) % 6;
            s.selectedForExport = k == 0;
            if (k == 1) s.label = "Boat leaves";
            s.createdAt = test::sampleDate();
            writeThumbnail(cache / "subclip-thumbs" / (s.id + ".jpg"), i * 40 + 20 + k * 15,
                           QStringLiteral("sub %1").arg(k + 1));
            c.subclips.push_back(s);
        }
        p.videos.push_back(c);
    }
    return p;
}

// Every text a label or button shows whose whole width is not on screen: narrower than its text, or cut by a
// parent it overflows. Labels that shorten their text by design (with an ellipsis) are left out.
inline QStringList cutTexts(QWidget* screen) {
    QStringList cut;
    const auto advance = [](const QFontMetrics& metrics, const QString& text) {
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    };
    // The widget's left and right edges lie inside every parent up to the screen.
    const auto wholeAcross = [screen](const QWidget* widget) {
        for (const QWidget* parent = widget->parentWidget(); parent && widget != screen; parent = parent->parentWidget()) {
            const QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
            if (inParent.left() < 0 || inParent.right() > parent->width() - 1) return false;
            if (parent == screen) break;
        }
        return true;
    };
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(screen) || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            qobject_cast<ElidedLabel*>(label))
            continue;
        const bool narrow = !label->wordWrap() && label->contentsRect().width() < advance(label->fontMetrics(), label->text());
        if (narrow || !wholeAcross(label)) cut << label->objectName() + QStringLiteral(": ") + label->text();
    }
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(screen) || button->text().isEmpty()) continue;
        // A button is laid out at least as wide as its whole text needs: its preferred size.
        const bool narrow = button->width() < button->sizeHint().width();
        if (narrow || !wholeAcross(button)) cut << button->objectName() + QStringLiteral(": ") + button->text();
    }
    return cut;
}

struct WindowRig {
    // `adjust` adds to the window's services (screen factories) before the window is built.
    explicit WindowRig(int clips = 9, const std::function<void(ProjectWorkspaceWindow::Services&)>& adjust = {}) {
        rig.store.setProject(generatedShoot(dir.path(), clips));
        rig.store.installSaver();
        window = makeWindow(adjust);
    }

    // A window over the rig's store, sized and styled as the application shows it.
    std::unique_ptr<ProjectWorkspaceWindow> makeWindow(
        const std::function<void(ProjectWorkspaceWindow::Services&)>& adjust = {}) {
        ProjectWorkspaceWindow::Services services{rig.store, preferences};
        services.commands = &bus;
        services.scaler = &scaler;
        services.clock = clock;
        if (adjust) adjust(services);
        auto made = std::make_unique<ProjectWorkspaceWindow>(std::move(services));
        view_style::applyDarkPalette(made.get());
        made->resize(1280, 760);
        return made;
    }

    // Thumbnail reads still on the pool come home before the window and its caches go.
    ~WindowRig() {
        for (int i = 0; i < 3; ++i) {
            background::waitForPool();
            QCoreApplication::processEvents();
        }
        window.reset();
        background::waitForPool();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    void show() {
        window->show();
        QApplication::processEvents();
    }
    // Lets thumbnail reads land, then grabs; kept under DORVIK_SCREENSHOTS when set.
    QImage shot(const char* name) {
        for (int i = 0; i < 40; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        const QImage image = window->grab().toImage();
        if (const char* out = std::getenv("DORVIK_SCREENSHOTS")) image.save(QString::fromUtf8(out) + "/" + name + ".png");
        return image;
    }

    test::TempDir dir;
    test::TempDir prefsDir;
    Settings settings{QString::fromStdString((prefsDir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    test::StoreRig rig;
    CommandBus bus;
    TextScaler scaler;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<ProjectWorkspaceWindow> window;
};

// Lets work on the pool come home and its answers reach the window.
inline void settleWork() {
    for (int i = 0; i < 20; ++i) {
        background::settle();
        QApplication::processEvents();
    }
}

// Whether the clip list shows the "HD" badge on the row of `fileName`.
inline std::optional<bool> showsHdBadge(WindowRig& w, const std::string& fileName) {
    ClipListDelegate& rows = w.window->reviewWorkspace()->clipList()->delegate();
    const int count = w.window->reviewWorkspace()->clipList()->list()->model()->rowCount();
    for (int row = 0; row < count; ++row) {
        const clip_row::Display shown = rows.display(row);
        if (shown.fileName != fileName) continue;
        return std::any_of(shown.badges.begin(), shown.badges.end(),
                           [](const clip_row::Badge& b) { return b.kind == clip_row::Badge::Kind::hd; });
    }
    return std::nullopt;
}

}  // namespace dorvik::workspace_test
