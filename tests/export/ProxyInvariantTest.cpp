/*
 * Checks the guard that keeps exports from reading a proxy in place of the source. check() judges
 * a path by its folders after ".." parts and links are resolved, and throws a Violation that names
 * the path it judged.
 */
#include "export/ProxyInvariant.h"

#include "platform/base/StandardPath.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(ProxyInvariantTest, RefusesSourcesUnderACacheProxiesFolder) {
    TempDir dir;
    // The expected messages are built on this root, so it needs the same form as the paths that
    // check() reports.
    const fs::path root = paths::standardized(dir.path());
    struct Case {
        std::string relative;
        bool refused;
    };
    // "proxies" counts when it lies directly inside a cache folder, of either name, and is spelled
    // in lower case. None of these files exist, so the path alone decides.
    const Case cases[] = {
        {"p/.qvdorvik-cache/proxies/A001.mov", true},
        {"p/.quivane-cache/proxies/sub/A001.mov", true},
        {"p/.qvdorvik-cache/proxies", true},
        {"p/.qvdorvik-cache/thumbnails/A001.jpg", false},
        {"p/proxies/A001.mov", false},
        {"p/.qvdorvik-cache/other/proxies/A001.mov", false},
        {"p/.qvdorvik-cache/Proxies/A001.mov", false},
        {"p/.qvdorvik-cache/proxies/../thumbnails/A001.jpg", false},
        {"p/x/../.qvdorvik-cache/proxies/A001.mov", true},
    };
    for (const auto& c : cases) {
        const auto source = root / c.relative;
        if (c.refused) {
            try {
                ProxyInvariant::check(source);
                ADD_FAILURE() << c.relative;
            } catch (const ProxyInvariant::Violation& v) {
                // The message shows the path with its ".." removed: "p/x/../.qvdorvik-cache" is
                // reported as "p/.qvdorvik-cache".
                EXPECT_EQ(v.what(), "Export blocked: " + (root / fs::path(c.relative).lexically_normal()).string() +
                                        " resolves under a cache /proxies/ directory. Exports must read source "
                                        "bytes, never proxies.");
            }
        } else {
            EXPECT_NO_THROW(ProxyInvariant::check(source)) << c.relative;
        }
    }
    // The bare root has no folder names to look at and must pass without an error.
    EXPECT_NO_THROW(ProxyInvariant::check("/"));
}

TEST(ProxyInvariantTest, JudgesTheTargetOfALinkAndNamesIt) {
    TempDir dir;
    const fs::path root = paths::standardized(dir.path());
    const auto proxy = root / "p" / ".qvdorvik-cache" / "proxies" / "A001.mov";
    fs::create_directories(proxy.parent_path());
    writeFile(proxy, "proxy");
    fs::create_directories(root / "media");
    // The link's own path contains no cache folder, so a check of the text alone would let it
    // through.
    fs::create_symlink(proxy, root / "media" / "A001.mov");
    try {
        ProxyInvariant::check(root / "media" / "A001.mov");
        ADD_FAILURE() << "a link into the proxies folder was accepted";
    } catch (const ProxyInvariant::Violation& v) {
        EXPECT_EQ(v.path(), proxy);
        EXPECT_NE(std::string(v.what()).find(proxy.string()), std::string::npos);
    }
}
