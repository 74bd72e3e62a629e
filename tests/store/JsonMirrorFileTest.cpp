/*
 * Puts an unusable file where a mirror expects its JSON list and follows it through load and save.
 * Each case makes its own kind of bad file; loading must then give an empty list and log one
 * message. The save that follows must leave the old file under the added suffix and a readable
 * list in its place.
 */
#include "store/JsonMirrorFile.h"

#include "store/LogCapture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Whatever makes the file unusable, the log says why (the reason is no secret, unlike a path), and the file is
// kept aside before the first write.
TEST(JsonMirrorFileTest, UnusableFilesAreKeptAsideAndTheLogSaysWhy) {
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        const char* logged;
    };
    // "[1]" is valid JSON but holds a number where a string is wanted. The repeated key contains
    // "private", so a message quoting it would fail the check below.
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         "list read failed at list.json: Not a regular file. Falling back to empty."},
        {"too large",
         [](const fs::path& p) {
             // The file must exist before it can be resized; the new size is one byte over the
             // limit.
             test::writeFile(p, "[]");
             fs::resize_file(p, JsonMirrorFile::kMaxFileBytes + 1);  // sparse: nothing of it is read
         },
         "list read failed at list.json: File too large. Falling back to empty."},
        {"undecodable", [](const fs::path& p) { test::writeFile(p, "[1]"); },
         "list decode failed at list.json: The JSON data could not be read: "},
        {"repeated key", [](const fs::path& p) { test::writeFile(p, "{\"/private/path\": 1,\n\"/private/path\": 2}"); },
         "list decode failed at list.json: a key is repeated on line 2. Falling back to empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::LogCapture log("com.quivane.dorvik.Mirror");
        const fs::path file = dir / "list.json";
        c.make(file);
        JsonMirrorFile mirror(file, {"Mirror", "list", ".unusable", "empty"});
        EXPECT_TRUE(mirror.load<Names>().empty());
        // Stops the test here on a wrong count, since the next lines index the first message.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages()[0].startsWith(c.logged)) << log.messages()[0].toStdString();
        EXPECT_FALSE(log.messages()[0].contains("private")) << log.messages()[0].toStdString();
        mirror.save(Names{"a"});
        EXPECT_TRUE(fs::exists(dir / "list.json.unusable"));
        // A new object has to read the list back from disk.
        EXPECT_EQ(JsonMirrorFile(file, {"Mirror", "list", ".unusable", "empty"}).load<Names>(), Names{"a"});
    }
}

}  // namespace
}  // namespace dorvik
