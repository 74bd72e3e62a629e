#include "store/MediaSourceGuard.h"

#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using MediaSourceGuard::Rejection;
using Kind = Rejection::Kind;

// The refusal of validatePlayableSource, or nothing when the source passes.
std::optional<Kind> refusal(const fs::path& file, const std::string& name = "clip") {
    try {
        test::await(MediaSourceGuard::validatePlayableSource(file, name));
        return std::nullopt;
    } catch (const Rejection& r) {
        EXPECT_EQ(r.clipName(), name);
        return r.kind();
    }
}

TEST(MediaSourceGuardTest, RefusalTextsNameTheClip) {
    EXPECT_STREQ(Rejection(Kind::notApproved, "clip_0042.mov").what(),
                 "Refused clip_0042.mov: this source hasn't been authorized in this project. Import it (or the folder "
                 "it's in) via File > Import, then try again.");
    EXPECT_STREQ(Rejection(Kind::notAFile, "A").what(),
                 "Refused A: the project points at something that isn't a regular file. Re-import the clip from its "
                 "real location.");
    EXPECT_STREQ(Rejection(Kind::notMediaType, "A").what(),
                 "Refused A: the project points at a file that isn't video. Quivane Dorvik only copies media it can "
                 "read. Re-import the clip.");
    EXPECT_STREQ(Rejection(Kind::noPlayableTrack, "A").what(),
                 "Refused A: no video or audio track could be read from the source file. It may be damaged, or the "
                 "project may point at the wrong file.");
}

TEST(MediaSourceGuardTest, ApprovalFollowsResolvedPathsAndWholeComponents) {
    test::TempDir dir;
    fs::create_directories(dir / "Card" / "DCIM");
    fs::create_directories(dir / "Card2");
    fs::create_directories(dir / "Elsewhere");
    test::writeFile(dir / "Card" / "DCIM" / "a.mov", "x");
    test::writeFile(dir / "Card2" / "b.mov", "x");
    test::writeFile(dir / "Elsewhere" / "c.mov", "x");
    test::writeFile(dir / "single.mov", "x");
    fs::create_symlink(dir / "Card" / "DCIM" / "a.mov", dir / "Elsewhere" / "into.mov");  // points into Card
    fs::create_symlink(dir / "Elsewhere" / "c.mov", dir / "Card" / "out.mov");           // points out of Card
    const std::vector<std::string> roots{(dir / "Card").string(), (dir / "single.mov").string()};

    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "DCIM" / "a.mov", roots));
    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "Elsewhere" / "into.mov", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "out.mov", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card2" / "b.mov", roots));
    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "single.mov", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "single.mov2", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "DCIM" / "a.mov", {}));
}

TEST(MediaSourceGuardTest, PlayableSourceChecksInOrderOnRealMedia) {
    test::TempDir dir;
    test::generateTestClip(dir / "clip.mov", 1.0);
    test::generateMedia(dir / "tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    test::generateMedia(dir / "tone.mov", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    test::writeFile(dir / "notes.mov", "just some text, not a movie\n");
    test::writeFile(dir / "clip.data", test::readFile(dir / "clip.mov"));
    fs::create_directories(dir / "folder.mov");
    fs::create_symlink(dir / "clip.mov", dir / "link.mov");

    EXPECT_EQ(refusal(dir / "clip.mov"), std::nullopt);
    EXPECT_EQ(refusal(dir / "link.mov"), std::nullopt);  // a link to a regular file counts as that file
    EXPECT_EQ(refusal(dir / "tone.m4a"), std::nullopt);  // sound only passes
    EXPECT_EQ(refusal(dir / "tone.mov"), std::nullopt);
    EXPECT_EQ(refusal(dir / "notes.mov"), Kind::noPlayableTrack);
    EXPECT_EQ(refusal(dir / "clip.data"), Kind::notMediaType);  // real video, but not by its name
    EXPECT_EQ(refusal(dir / "folder.mov"), Kind::notAFile);
    EXPECT_EQ(refusal(dir / "missing.mov"), Kind::notAFile);
    EXPECT_FALSE(MediaSourceGuard::isRegularFile(dir / "folder.mov"));
    EXPECT_TRUE(MediaSourceGuard::isRegularFile(dir / "link.mov"));
}

TEST(MediaSourceGuardTest, CoverArtIsNotAVideoTrack) {
    test::TempDir dir;
    test::generateMedia(dir / "cover.png", {"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1"});
    // An audio file with an attached picture, its audio stream then removed: only the picture is left.
    test::generateMedia(dir / "picture-only.mp4",
                        {"-i", QString::fromStdString((dir / "cover.png").string()), "-map", "0", "-c:v", "png",
                         "-disposition:v:0", "attached_pic"});
    EXPECT_EQ(refusal(dir / "picture-only.mp4"), Kind::noPlayableTrack);
}

}  // namespace
}  // namespace dorvik
