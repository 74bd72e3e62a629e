/*
 * Exercises the guard that decides whether a clip's source file may be used, and checks the
 * wording of its refusals. The tests lay out real files, folders and symbolic links in a temporary
 * folder and pass their paths to the guard. Approval and link naming are tested as questions about
 * paths alone, while the playable check runs on generated media and goes through one helper that
 * turns a thrown rejection into a comparable kind. Fixtures are built so that a single property,
 * such as a name, a link or a missing track, accounts for each refusal.
 */
#include "store/MediaSourceGuard.h"

#include "platform/base/StandardPath.h"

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
    // A refusal arrives as an exception out of the awaited task, so reaching the next statement
    // means the source passed. Only Rejection is caught: another exception leaves this helper and
    // fails the calling test.
    try {
        test::await(MediaSourceGuard::validatePlayableSource(file, name));
        return std::nullopt;
    } catch (const Rejection& r) {
        // Each refused case thereby also checks that the clip name travels with the rejection.
        // This has to be an EXPECT, because ASSERT returns without a value and wouldn't compile in
        // a function that returns one.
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
    // "Card2" begins with the letters of the approved "Card", so a plain string prefix test would
    // wrongly let b.mov through. Only a comparison by whole path components keeps them apart.
    fs::create_directories(dir / "Card2");
    fs::create_directories(dir / "Elsewhere");
    test::writeFile(dir / "Card" / "DCIM" / "a.mov", "x");
    test::writeFile(dir / "Card2" / "b.mov", "x");
    test::writeFile(dir / "Elsewhere" / "c.mov", "x");
    test::writeFile(dir / "single.mov", "x");
    fs::create_symlink(dir / "Card" / "DCIM" / "a.mov", dir / "Elsewhere" / "into.mov");  // points into Card
    fs::create_symlink(dir / "Elsewhere" / "c.mov", dir / "Card" / "out.mov");           // points out of Card
    // A root may be a folder, which covers what lies below it, or a single file, which covers just
    // itself.
    const std::vector<std::string> roots{(dir / "Card").string(), (dir / "single.mov").string()};

    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "DCIM" / "a.mov", roots));
    // Where a link leads decides, not where it lies: into.mov sits in Elsewhere but resolves to
    // Card/DCIM/a.mov and passes, while out.mov sits in Card but resolves to Elsewhere/c.mov and
    // is refused.
    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "Elsewhere" / "into.mov", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "out.mov", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card2" / "b.mov", roots));
    EXPECT_TRUE(MediaSourceGuard::isUnderApprovedRoot(dir / "single.mov", roots));
    // This file is never created. Its path continues the approved "single.mov" by one character,
    // the file counterpart of Card and Card2.
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "single.mov2", roots));
    EXPECT_FALSE(MediaSourceGuard::isUnderApprovedRoot(dir / "Card" / "DCIM" / "a.mov", {}));
}

// A source refused for want of approval names the link that took it out of its folder: one below a project's media
// folder, the media folder itself, or a link in place of the file. Links that stay within their folder, and the
// top of the path, are not named.
TEST(MediaSourceGuardTest, ARefusalNamesTheLinkOnTheWay) {
    test::TempDir dir;
    // Expected links and message texts are compared exactly with what the guard reports, so they
    // are all built from the standardized form of the temporary path.
    const fs::path root = paths::standardized(dir.path());
    const fs::path user = root / "User" / "footage";
    test::writeFile(user / "C0001.MP4", "the user's clip");
    fs::create_directories(root / "Package" / "media" / "real");
    test::writeFile(root / "Package" / "media" / "real" / "A.MP4", "x");
    fs::create_directory_symlink(user, root / "Package" / "media" / "cam");
    // The relative target resolves against the folder that holds the link, so "alias" leads to
    // media/real and never leaves media. That is why its case expects no link to be named.
    fs::create_directory_symlink("real", root / "Package" / "media" / "alias");
    fs::create_symlink(user / "C0001.MP4", root / "Package" / "media" / "LINK.MP4");
    fs::create_directories(root / "Linked");
    fs::create_directory_symlink(user, root / "Linked" / "media");

    struct Case {
        fs::path file;
        // The link the guard must name, or nullopt where the refusal is for plain lack of
        // approval.
        std::optional<fs::path> link;
    };
    // The last case shows that the file itself needn't exist: "cam" is still named as the way out
    // of the folder when missing.MP4 isn't there.
    const Case cases[] = {
        {root / "Package" / "media" / "cam" / "C0001.MP4", root / "Package" / "media" / "cam"},
        {root / "Linked" / "media" / "C0001.MP4", root / "Linked" / "media"},
        {root / "Package" / "media" / "LINK.MP4", root / "Package" / "media" / "LINK.MP4"},
        {root / "Package" / "media" / "alias" / "A.MP4", std::nullopt},
        {root / "Package" / "media" / "real" / "A.MP4", std::nullopt},
        {root / "Package" / "media" / "cam" / "missing.MP4", root / "Package" / "media" / "cam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const std::optional<folder_below::Link> link = MediaSourceGuard::linkOnTheWay(c.file);
        // Reducing the result to an optional path lets "no link" and "this link" be checked by one
        // comparison.
        EXPECT_EQ(link ? std::optional(link->at) : std::nullopt, c.link);
        const Rejection refused = MediaSourceGuard::refusalOfUnapproved(c.file, c.file.filename().string());
        if (!c.link) {
            EXPECT_EQ(refused.kind(), Kind::notApproved);
            // The text check below dereferences c.link, so cases without a link must stop here.
            continue;
        }
        EXPECT_EQ(refused.kind(), Kind::throughLink);
        // The message gives the target of the named link, not the resolved clip. For
        // media/cam/C0001.MP4 that is the folder User/footage; only LINK.MP4 points straight at a
        // file.
        const fs::path target = c.file.filename() == "LINK.MP4" ? user / "C0001.MP4" : user;
        EXPECT_EQ(refused.what(), "Refused " + c.file.filename().string() + ": it is reached through \u201C" +
                                      c.link->string() + "\u201D, a link to \u201C" + target.string() +
                                      "\u201D, which hasn't been authorized in this project. Import it (or the "
                                      "folder it's in) via File > Import, then try again.");
    }
}

TEST(MediaSourceGuardTest, PlayableSourceChecksInOrderOnRealMedia) {
    test::TempDir dir;
    test::generateTestClip(dir / "clip.mov", 1.0);
    test::generateMedia(dir / "tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    test::generateMedia(dir / "tone.mov", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
    // A regular file with a movie's name gets past the first two checks, so only the attempt to
    // read its tracks can refuse it.
    test::writeFile(dir / "notes.mov", "just some text, not a movie\n");
    // The same bytes as the accepted clip.mov under another extension, so the name is the sole
    // reason for the refusal.
    test::writeFile(dir / "clip.data", test::readFile(dir / "clip.mov"));
    fs::create_directories(dir / "folder.mov");
    fs::create_symlink(dir / "clip.mov", dir / "link.mov");

    EXPECT_EQ(refusal(dir / "clip.mov"), std::nullopt);
    EXPECT_EQ(refusal(dir / "link.mov"), std::nullopt);  // a link to a regular file counts as that file
    EXPECT_EQ(refusal(dir / "tone.m4a"), std::nullopt);  // sound only passes
    EXPECT_EQ(refusal(dir / "tone.mov"), std::nullopt);
    EXPECT_EQ(refusal(dir / "notes.mov"), Kind::noPlayableTrack);
    EXPECT_EQ(refusal(dir / "clip.data"), Kind::notMediaType);  // real video, but not by its name
    // The folder has a movie's extension, so its refusal must come from the file check. A missing
    // path gets the same kind rather than one of its own.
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
    // The one stream in this file is a PNG picture marked attached_pic, which ffmpeg lists as
    // video. Accepting any video stream would let the file pass, so the mark has to be taken into
    // account.
    EXPECT_EQ(refusal(dir / "picture-only.mp4"), Kind::noPlayableTrack);
}

}  // namespace
}  // namespace dorvik
