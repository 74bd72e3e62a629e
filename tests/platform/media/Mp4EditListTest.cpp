/*
 * Gives limitVideoPresentation files that hold no usable movie box and expects a MediaError each
 * time.
 */
#include "platform/media/Mp4EditList.h"

#include "platform/media/MediaError.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;

TEST(Mp4EditList, RefusesFilesWithoutAWellFormedMovieBox) {
    TempDir dir;
    const std::string notMp4 = "These are not the boxes you are looking for.";
    // A box header whose size runs past the end of the file.
    const std::string overrun = std::string("\0\0\0\x40moov", 8) + std::string(8, '\0');
    for (const std::string& bytes : {notMp4, overrun, std::string()}) {
        const auto file = dir / "broken.mp4";
        writeFile(file, bytes);
        EXPECT_THROW(mp4_edit_list::limitVideoPresentation(file, MediaTime(1, 1)), MediaError);
        // The throw alone is not enough: comparing the bytes makes a refusal that comes after a
        // partial write fail too.
        EXPECT_EQ(readFile(file), bytes);
    }
}
