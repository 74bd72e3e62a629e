#include "workspace/ClipVariantFollower.h"

#include "color/engine/ColorRenderService.h"
#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/WorkerPool.h"
#include "review/ColorThumbnails.h"
#include "store/ClipEdits.h"
#include "store/StoreFakes.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

struct Asked {
    std::string clipId;
    bool turned = false;
    bool graded = false;
    std::optional<int64_t> rotation;  // the clip's when asked
    std::optional<ColorAdjustment> grade;
    friend bool operator==(const Asked&, const Asked&) = default;
};

ColorAdjustment exposure(double stops) {
    ColorAdjustment g;
    g.enabled = true;
    g.exposure = stops;
    return g;
}

Project shoot(const fs::path& folder) {
    Project p;
    p.id = "P";
    p.filePath = (folder / "P.qvdorvik").string();
    for (const char* id : {"A", "B"}) {
        VideoItem clip;
        clip.id = id;
        clip.fileName = std::string(id) + ".mov";
        p.videos.push_back(clip);
    }
    p.videos.edit(1, [](VideoItem& clip) { clip.manualRotationDegrees = 90; });
    return p;
}

struct Follow {
    explicit Follow(test::StoreRig& rig)
        : follower(rig.store, [this](const VideoItem& clip, const fs::path&, ClipVariantFollower::Request r) {
              asked.push_back({clip.id, r.turned, r.graded, clip.manualRotationDegrees, clip.colorAdjustment});
          }) {}
    std::vector<Asked> asked;
    ClipVariantFollower follower;
};

// Each edit of a rotation or a grade, from any screen or by undo and redo, asks for the pictures it makes stale: a
// turned clip's turned pictures hold its grade too. Edits of anything else ask for nothing.
TEST(ClipVariantFollower, EveryTurnAndGradeChangeAsksForThePicturesItMakesStale) {
    test::TempDir folder;
    test::StoreRig rig;
    rig.store.setProject(shoot(folder.path()));
    Follow f(rig);
    QSignalSpy opened(&f.follower, &ClipVariantFollower::openedChecked);
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(f.asked.size(), 1u) << "B's turned picture, which is not there yet";
    ProjectStore& store = rig.store;
    const struct {
        const char* what;
        std::function<void()> edit;
        std::vector<Asked> asked;
    } rows[] = {
        {"A turned", [&] { store.apply(clip_edits::setManualRotation("A", 180)); }, {{"A", true, false, 180, {}}}},
        {"A graded while turned", [&] { store.apply(clip_edits::setColorAdjustment("A", exposure(1))); },
         {{"A", true, true, 180, exposure(1)}}},
        {"the grade undone", [&] { store.undo(); }, {{"A", true, true, 180, {}}}},
        {"redone", [&] { store.redo(); }, {{"A", true, true, 180, exposure(1)}}},
        {"B graded", [&] { store.apply(clip_edits::setColorAdjustment("B", exposure(2))); },
         {{"B", true, true, 90, exposure(2)}}},
        {"B turned back to 0", [&] { store.apply(clip_edits::setManualRotation("B", 0)); },
         {{"B", true, false, 0, exposure(2)}}},
        // A turn is no undo step of its own: the undo of the step before it takes it back.
        {"the grade undone with the turn after it", [&] { store.undo(); }, {{"B", true, true, 90, {}}}},
        {"both graded at once", [&] { store.apply(clip_edits::applyColorAdjustmentToVideos({"A", "B"}, exposure(3))); },
         {{"A", true, true, 180, exposure(3)}, {"B", true, true, 90, exposure(3)}}},
        {"the batch undone", [&] { store.undo(); }, {{"A", true, true, 180, exposure(1)}, {"B", true, true, 90, {}}}},
        {"a rating", [&] { store.apply(clip_edits::setRating("B", 3)); }, {}},
    };
    for (const auto& row : rows) {
        f.asked.clear();
        row.edit();
        EXPECT_EQ(f.asked, row.asked) << row.what;
    }
}

// A project opened with a turned clip whose turned picture is not there (a received hand-off package) has it made;
// one already there, and an unturned clip, are left alone.
TEST(ClipVariantFollower, AnOpenedProjectsTurnedClipsGetTheTurnedPicturesTheyLack) {
    for (const bool present : {false, true}) {
        test::TempDir folder;
        test::StoreRig rig;
        Project p = shoot(folder.path());
        if (present)
            test::writeFile(project_cache::folder(p.filePath) / project_cache::thumbnail("B", project_cache::Variant::rotated),
                            "jpg");
        std::optional<Follow> f;
        f.emplace(rig);
        QSignalSpy checked(&f->follower, &ClipVariantFollower::openedChecked);
        rig.store.setProject(p);
        ASSERT_TRUE(checked.wait(5000));
        const std::vector<Asked> wanted =
            present ? std::vector<Asked>{} : std::vector<Asked>{{"B", true, false, 90, {}}};
        EXPECT_EQ(f->asked, wanted) << (present ? "there" : "missing");
    }
}

}  // namespace
}  // namespace dorvik

namespace dorvik {
namespace {

// A project opened with turned or graded pictures made for another grade (a render dropped as the project closed)
// has them made again; those made for the clip's grade and turn now are left alone.
TEST(ClipVariantFollower, AnOpenedProjectsPicturesMadeForAnotherGradeAreMadeAgain) {
    WorkerPool pool{1};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    struct Case {
        const char* what;
        bool turned;
        double madeFor;  // the exposure the picture on disk was made with
        std::vector<Asked> wanted;
    };
    const Case cases[] = {
        {"turned, made for an older grade", true, 0.5, {{"B", true, false, 90, exposure(1.0)}}},
        {"turned, made for its grade", true, 1.0, {}},
        {"graded, made for an older grade", false, 0.5, {{"B", false, true, {}, exposure(1.0)}}},
        {"graded, made for its grade", false, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        test::StoreRig rig;
        Project p = shoot(folder.path());
        p.videos.edit(1, [&](VideoItem& clip) {
            if (!c.turned) clip.manualRotationDegrees.reset();
            clip.colorAdjustment = exposure(1.0);
        });
        const fs::path cache = project_cache::folder(p.filePath);
        QImage plain(64, 36, QImage::Format_RGB32);
        plain.fill(Qt::darkGray);
        fs::create_directories(cache / "thumbnails");
        ASSERT_TRUE(plain.save(QString::fromStdString((cache / project_cache::thumbnail("B")).string()), "JPG"));
        if (c.turned)
            ColorThumbnails::renderRotatedVariants("B", 90, exposure(c.madeFor), cache, {}, colors);
        else
            ColorThumbnails::renderColorVariants("B", exposure(c.madeFor), cache, {}, colors);
        const auto variant = c.turned ? project_cache::Variant::rotated : project_cache::Variant::color;
        ASSERT_EQ(ColorThumbnails::recordedMadeFrom(cache / project_cache::thumbnail("B", variant)),
                  ColorThumbnails::madeFrom(c.turned ? std::optional<int>(90) : std::nullopt, exposure(c.madeFor)));

        std::optional<Follow> f;
        f.emplace(rig);
        QSignalSpy checked(&f->follower, &ClipVariantFollower::openedChecked);
        rig.store.setProject(p);
        ASSERT_TRUE(checked.wait(5000));
        EXPECT_EQ(f->asked, c.wanted);
    }
}

}  // namespace
}  // namespace dorvik
