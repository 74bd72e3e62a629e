/*
 * Checks which LUT files a hand-off copies into the package's "luts" folder, and under which
 * names. Each test builds a Rig, a temporary library beside an empty package folder, and passes
 * short clip specs to `carry`, which turns them into a plan and runs the copy with a lookup over
 * `entries`. The result is then read back from disk, as file names or as contents.
 */
#include "handoff/LutCarryOver.h"

#include "support/FuseDrive.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// Filled by position in the case table: {"A", true, false} is LUT A, grade on, subclips only.
// Without an id the clip gets no colour adjustment at all.
struct LutClip {
    std::optional<std::string> lutId;
    bool gradeEnabled = true;
    bool whole = true;
};

struct Rig {
    TempDir dir;
    fs::path library = dir / "library";
    fs::path out = dir / "Out";
    fs::path package = out / "Pkg";
    std::map<std::string, fs::path> entries;

    Rig() {
        fs::create_directories(package);
        for (const char* id : {"A", "B"}) {
            entries[id] = library / (std::string(id) + ".stored");
            writeFile(entries[id], std::string("cube ") + id);
        }
        entries["deleted"] = library / "deleted.stored";  // listed, but its file is gone
        // Resolves to a real file, so only the shape of the id can keep it from being carried, not
        // a failed lookup.
        entries["../escape"] = library / "A.stored";
    }

    void carry(const std::vector<LutClip>& clips) const {
        HandoffPlan plan;
        // Folder and project name together must give the same path as `package`, which is opened
        // separately below and so has to exist by then.
        plan.destinationFolder = out;
        plan.projectName = "Pkg";
        for (const auto& spec : clips) {
            HandoffClip clip;
            clip.isWholeClipSelected = spec.whole;
            if (!spec.whole) clip.standaloneSubclips.push_back(Subclip{});
            if (spec.lutId) {
                ColorAdjustment grade;
                grade.enabled = spec.gradeEnabled;
                grade.lutId = spec.lutId;
                clip.video.colorAdjustment = grade;
            }
            plan.clips.push_back(clip);
        }
        const auto resolve = [this](const std::string& id) -> std::optional<fs::path> {
            auto found = entries.find(id);
            if (found == entries.end()) return std::nullopt;
            // The path is returned without a look at the disk: "deleted" yields a path to no file,
            // while "unknown" yields no path.
            return found->second;
        };
        SelectsHandoff::copyReferencedLUTs(plan, resolve, OpenFolder::openFollowingLinks(package));
    }

    std::vector<std::string> lutsListing() const {
        std::vector<std::string> names;
        // Throws if there is no "luts" folder, so call it only where one is expected. The
        // iteration order is unspecified, hence the sort.
        for (const auto& entry : fs::directory_iterator(package / "luts")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(LutCarryOverTest, CarriesEveryReferencedLutOnce) {
    struct Case {
        const char* what;
        std::vector<LutClip> clips;
        // An empty list differs from none: the folder must exist but hold nothing, not even the
        // README.
        std::optional<std::vector<std::string>> listing;  // none: no "luts" folder at all
    };
    const Case cases[] = {
        {"three clips share one LUT", {{"A"}, {"A"}, {"A"}}, std::vector<std::string>{"A.cube", "README.txt"}},
        {"a switched-off grade still carries its LUT", {{"B", false}}, std::vector<std::string>{"B.cube", "README.txt"}},
        {"a clip with subclips only carries its LUT", {{"A", true, false}, {"B"}},
         std::vector<std::string>{"A.cube", "B.cube", "README.txt"}},
        {"ids differ by letter case", {{"A"}, {"a"}}, std::vector<std::string>{"A.cube", "README.txt"}},
        {"a deleted LUT alone leaves an empty folder", {{"deleted"}, {"unknown"}}, std::vector<std::string>{}},
        {"no LUT referenced", {{std::nullopt}, {std::nullopt}}, std::nullopt},
        {"an id that is no file name is never carried", {{"../escape"}, {"a/b"}, {"."}}, std::nullopt},
        {"unsafe ids beside a good one", {{"../escape"}, {"B"}}, std::vector<std::string>{"B.cube", "README.txt"}},
    };
    for (const auto& c : cases) {
        // A fresh Rig for each case, so no "luts" folder is left over from the one before.
        Rig rig;
        rig.carry(c.clips);
        if (!c.listing) {
            EXPECT_FALSE(fs::exists(rig.package / "luts")) << c.what;
        } else {
            EXPECT_EQ(rig.lutsListing(), *c.listing) << c.what;
        }
        // Where "../escape" would land if joined to "luts" as it stands; the next check looks one
        // folder further up.
        EXPECT_FALSE(fs::exists(rig.package / "escape.cube")) << c.what;
        EXPECT_FALSE(fs::exists(rig.dir / "Out" / "escape.cube")) << c.what;
    }
}

TEST(LutCarryOverTest, CopiesTheLibraryBytesAndTheReadme) {
    Rig rig;
    // Already in place before the copy: it must keep its own bytes rather than take "cube B" from
    // the library.
    writeFile(rig.package / "luts" / "B.cube", "kept");
    rig.carry({{"A"}, {"B"}});
    EXPECT_EQ(readFile(rig.package / "luts" / "A.cube"), "cube A");
    EXPECT_EQ(readFile(rig.package / "luts" / "B.cube"), "kept");
    EXPECT_EQ(readFile(rig.package / "luts" / "README.txt"),
              "LUTs used by clips in this project\n"
              "===================================\n"
              "These `.cube` files are referenced by `colorAdjustment.lutId` on\n"
              "one or more clips. To make them available in Quivane Dorvik on\n"
              "this machine, open the project, switch to Color mode, and use\n"
              "Import LUT\xE2\x80\xA6 for each `.cube` you want to install.");
}

// A FAT32 card keeps no file modes, which a plain file copy insists on: each LUT still lands whole.
TEST(DrivesOnFuse, LutsLandWholeOnAFat32Card) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::fat32);
    Rig rig;
    // Both paths have to move to the drive, since `carry` uses each of them. The library stays in
    // the temporary folder, so the copy crosses from one file system to another.
    rig.out = drive->path();
    rig.package = rig.out / "Pkg";
    fs::create_directories(rig.package);
    rig.carry({{"A"}, {"B"}});
    EXPECT_EQ(rig.lutsListing(), (std::vector<std::string>{"A.cube", "B.cube", "README.txt"}));
    EXPECT_EQ(readFile(rig.package / "luts" / "A.cube"), "cube A");
    EXPECT_EQ(readFile(rig.package / "luts" / "B.cube"), "cube B");
}
