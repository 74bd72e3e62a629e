/*
 * Checks how a package folder gets its name and its place: the first free name in a numbered
 * series, one time-stamped fallback, refusal of names that leave the destination, and containment
 * judged by whole path components. The tests that touch the disk each use their own temporary
 * directory and standardise its path first, because the returned path is compared with an expected
 * one. The destination is handed over as an opened folder, not as a bare path. A reservation
 * really creates the folder, so both the path and the directory are checked.
 */
#include "handoff/PackageFolder.h"

#include "platform/base/StandardPath.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// A clock that stands still, passed in so that the time-stamped name can be spelled out:
// 1,700,000,000 seconds after the epoch gives the suffix (1700000000).
std::chrono::system_clock::time_point fixedNow() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
}

// Turns a refusal into its text so the whole message can be compared. An action that throws
// nothing gives no text, and the comparison with the expected message then fails.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(PackageFolderTest, ReservesTheFirstFreeName) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::string expected;
    };
    const Case cases[] = {
        {"empty destination", {}, {}, "Trip"},
        {"name taken", {"Trip"}, {}, "Trip (2)"},
        {"name and 2 taken", {"Trip", "Trip (2)"}, {}, "Trip (3)"},
        {"a plain file takes the name", {}, {"Trip"}, "Trip (2)"},
        {"a gap is filled", {"Trip", "Trip (3)"}, {}, "Trip (2)"},
    };
    // The lowest free number wins, not the one after the highest: with Trip and Trip (3) present,
    // the search stops at (2).
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path destination = paths::standardized(dir.path());
        for (const auto& folder : c.folders) fs::create_directory(destination / folder);
        for (const auto& file : c.files) writeFile(destination / file, "x");
        const fs::path reserved =
            SelectsHandoff::reservePackageFolder("Trip", OpenFolder::openFollowingLinks(destination)).path;
        EXPECT_EQ(reserved, destination / c.expected) << c.what;
        EXPECT_TRUE(fs::is_directory(reserved)) << c.what;
        EXPECT_TRUE(fs::is_empty(reserved)) << c.what;
    }
}

TEST(PackageFolderTest, AfterNumber999ComesOneTimeStampedNameThenTheError) {
    TempDir dir;
    const fs::path destination = paths::standardized(dir.path());
    fs::create_directory(destination / "T");
    // Together with the bare T this makes 999 folders, so the numbered search finds nothing free.
    for (int n = 2; n <= 999; ++n) fs::create_directory(destination / ("T (" + std::to_string(n) + ")"));

    const OpenFolder opened = OpenFolder::openFollowingLinks(destination);
    const fs::path stamped = SelectsHandoff::reservePackageFolder("T", opened, &fixedNow).path;
    EXPECT_EQ(stamped, destination / "T (1700000000)");
    EXPECT_FALSE(fs::exists(destination / "T (1000)"));

    try {
        // The clock gives the same second again, so the stamped name is now taken by the folder
        // reserved above and no further fallback is tried.
        SelectsHandoff::reservePackageFolder("T", opened, &fixedNow);
        FAIL() << "reserved a folder with every name taken";
    } catch (const SelectsHandoff::ContainmentError& e) {
        EXPECT_EQ(e.kind(), SelectsHandoff::ContainmentError::Kind::couldNotReserveFolder);
        EXPECT_STREQ(e.what(), "Could not reserve a unique subfolder for \"T\" after exhausting suffixes.");
    }
}

TEST(PackageFolderTest, RefusesNamesThatLeaveTheDestinationAndPassesOtherErrorsOn) {
    TempDir dir;
    const fs::path destination = paths::standardized(dir.path()) / "Out";
    fs::create_directory(destination);
    const std::string d = destination.string();

    const OpenFolder opened = OpenFolder::openFollowingLinks(destination);
    // An empty name resolves to the destination itself, which does not count as lying inside
    // itself, hence the same path for child and parent.
    EXPECT_EQ(messageOf([&] { SelectsHandoff::reservePackageFolder("", opened); }),
              "Refusing to write outside destination folder: child=" + d + " parent=" + d);
    EXPECT_EQ(messageOf([&] { SelectsHandoff::reservePackageFolder("..", opened); }),
              "Refusing to write outside destination folder: child=" + destination.parent_path().string() +
                  " parent=" + d);
    EXPECT_EQ(fs::directory_iterator(destination), fs::directory_iterator());

    // A name below a folder in the destination is not one name: no walk through what the destination holds.
    fs::create_directory(destination / "inner");
    EXPECT_THROW(SelectsHandoff::reservePackageFolder("inner/Trip", opened), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(destination / "inner" / "Trip"));
    EXPECT_FALSE(fs::exists(destination / "Trip"));
}

TEST(PackageFolderTest, TheReservedFolderIsStandardised) {
    TempDir dir;
    const fs::path base = paths::standardized(dir.path());
    fs::create_directories(base / "Out" / "sub");
    const SelectsHandoff::ReservedFolder reserved =
        SelectsHandoff::reservePackageFolder("Trip", OpenFolder::openFollowingLinks(base / "Out" / "." / "sub" / ".."));
    EXPECT_EQ(reserved.path, base / "Out" / "Trip");
    EXPECT_TRUE(reserved.folder.reachable());
}

TEST(PackageFolderTest, ContainmentComparesWholeComponents) {
    // Comparing text alone would accept /Out2/x as a child of /Out; comparing components does not.
    // A trailing slash on the parent changes nothing.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/Out/x", "/Out", true},   {"/Out/x", "/Out/", true},  {"/Out/a/b", "/Out", true},
        {"/Out", "/Out", false},    {"/Out2/x", "/Out", false}, {"/Other", "/Out", false},
        {"/Out/", "/Out/", false},
    };
    for (const auto& [child, parent, inside] : cases) {
        if (inside) {
            EXPECT_NO_THROW(SelectsHandoff::requireContained(child, parent)) << child << " in " << parent;
        } else {
            EXPECT_THROW(SelectsHandoff::requireContained(child, parent), SelectsHandoff::ContainmentError)
                << child << " in " << parent;
        }
    }
}
