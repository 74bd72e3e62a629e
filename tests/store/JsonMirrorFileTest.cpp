#include "store/JsonMirrorFile.h"

#include "store/LogCapture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// What is there at the file's place, and whether each policy keeps it aside.
TEST(JsonMirrorFileTest, UnusableFilesAreKeptAsideByPolicyAndTooLargeOnesAlways) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        JsonMirrorFile::Unreadable policy;
        bool keptAside;
    };
    const auto folder = [](const fs::path& p) { fs::create_directories(p / "inside"); };
    const auto tooLarge = [](const fs::path& p) {
        test::writeFile(p, "[]");
        fs::resize_file(p, JsonMirrorFile::kMaxFileBytes + 1);  // sparse: nothing of it is read
    };
    const auto undecodable = [](const fs::path& p) { test::writeFile(p, "[1]"); };
    for (const Case& c : {Case{"folder", folder, JsonMirrorFile::Unreadable::setAside, true},
                          Case{"folder", folder, JsonMirrorFile::Unreadable::readAsEmpty, false},
                          Case{"too large", tooLarge, JsonMirrorFile::Unreadable::readAsEmpty, true},
                          Case{"undecodable", undecodable, JsonMirrorFile::Unreadable::readAsEmpty, true}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::LogCapture log("com.quivane.dorvik.Mirror");
        const fs::path file = dir / "list.json";
        c.make(file);
        JsonMirrorFile mirror(file, {"Mirror", "list", ".unusable", "empty", c.policy});
        EXPECT_TRUE(mirror.load<Names>().empty());
        EXPECT_EQ(log.messages().size(), c.keptAside ? 1 : 0);
        mirror.save(Names{"a"});
        EXPECT_EQ(fs::exists(dir / "list.json.unusable"), c.keptAside);
        if (c.keptAside) { EXPECT_EQ(JsonMirrorFile(file, {"Mirror", "list", ".unusable", "empty"}).load<Names>(), Names{"a"}); }
    }
}

}  // namespace
}  // namespace dorvik
