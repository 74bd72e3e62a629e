// The sample project the build produces, opened end to end with the real project-file service and approved roots.
#include "store/SampleProjectService.h"

#include "StoreFakes.h"

#include "model/ProjectCache.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/MediaSourceGuard.h"
#include "store/ProjectFileIO.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fstream>

namespace dorvik {
namespace {

using namespace test;

// Opens the built sample from a temporary folder, with ProjectFileIO and ApprovedMediaRootsStore
// replacing two of the rig's fakes while the other services stay fake. The opened project's file
// path then leads to its approved roots and its thumbnail cache, so clip paths, approvals and
// pictures are checked against files on disk.
TEST(SampleProjectResource, TheBuiltSampleOpensWithItsMediaApproved) {
    // A test binary in /x/bin looks in /x/resources/SampleProject, whatever the working directory
    // is.
    const fs::path resource =
        fs::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / "resources" / "SampleProject";
    ASSERT_TRUE(sample_project::hasBundledSample(resource)) << resource;

    TempDir dir;
    // The test keeps its own pointer to the roots so that it can read back what opening approved.
    auto roots = std::make_shared<ApprovedMediaRootsStore>(dir / "approved-media-roots.json");
    StoreRig rig;
    ProjectStoreServices services = rig.services();
    services.io = std::make_shared<ProjectFileIO>();
    services.approvedMediaRoots = roots;
    ProjectStore store(services);
    ProjectFileIO sampleIO;

    test::await(sample_project::openSample(store, sampleIO, dir.path(), resource));
    ASSERT_FALSE(store.lastError()) << store.lastError()->what();
    ASSERT_TRUE(store.project());
    const Project& p = *store.project();
    const fs::path media = dir / "Sample Project" / "media";
    ASSERT_FALSE(p.videos.empty());
    const std::vector<std::string> approved = roots->roots(p.filePath);
    // One root must cover all the clips: the folder is approved, not each file.
    ASSERT_EQ(approved.size(), 1u);
    for (const VideoItem& clip : p.videos) {
        EXPECT_EQ(fs::path(clip.sourcePath).parent_path(), media) << clip.fileName;
        EXPECT_TRUE(fs::is_regular_file(clip.sourcePath)) << clip.sourcePath;
        EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(clip.sourcePath, approved)) << clip.sourcePath;
    }
    EXPECT_FALSE(store.isDirty());

    // Every clip and subclip shows a picture of its own, as after an import: the thumbnails come with it.
    auto isJpeg = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        char magic[2] = {};
        // Where char is signed, the byte 0xFF reads as -1 and would not equal 255 without the
        // cast. A missing file or one shorter than two bytes fails the read and counts as no JPEG.
        return in.read(magic, 2) && static_cast<unsigned char>(magic[0]) == 0xFF &&
               static_cast<unsigned char>(magic[1]) == 0xD8;
    };
    const fs::path cache = project_cache::folder(p.filePath);
    for (const VideoItem& clip : p.videos) {
        const auto thumbnail = clip.resolvedThumbnailPath(cache);
        ASSERT_TRUE(thumbnail) << clip.fileName;
        EXPECT_TRUE(isJpeg(*thumbnail)) << *thumbnail;
        for (const Subclip& sub : clip.subclips)
            EXPECT_TRUE(isJpeg(cache / project_cache::subclipThumbnail(sub.id))) << sub.id;
    }
}

}  // namespace
}  // namespace dorvik
