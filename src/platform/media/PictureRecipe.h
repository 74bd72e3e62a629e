#pragma once
// How a clip's stored pictures become the pictures it shows or writes, in one fixed order: a quarter turn, a
// crop (still, or panning between keyed crops over time), a scale to the output size, then the grade. The
// player's picture stage and the transcoder both draw from it, so a clip looks the same on screen and in its
// export. Prepared once per clip; a value, except that the grade shares whatever its filter holds.
#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrame.h"

#include <optional>
#include <utility>
#include <vector>

namespace dorvik {

// A rectangle in fractions of the turned picture: origin top-left, y down. Any values are accepted; the
// picture clamps them.
struct PictureRect {
    double x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The crop at one time of the source; between two keys the crop moves linearly from one to the next.
struct PictureCropKey {
    MediaTime time = MediaTime::zero();
    PictureRect rect;
};

// The output size of the turned and cropped picture.
struct PictureFit {
    enum class Mode {
        inside,  // kept in shape, scaled down to fit the box, never enlarged
        fill,    // stretched to the box exactly, each axis on its own
    };
    Mode mode = Mode::inside;
    // The box; 0 on an axis leaves that axis unbounded (inside) or at the picture's own size (fill).
    int width = 0, height = 0;
    // Whole even sizes, at least 2, for 4:2:0 encoders.
    bool even = false;

    static PictureFit inside(int width, int height, bool even = false) { return {Mode::inside, width, height, even}; }
    static PictureFit fill(int width, int height) { return {Mode::fill, width, height, false}; }

    // The output size of a turned picture of `width` × `height`.
    std::pair<int, int> apply(double width, double height) const;
};

struct PictureRecipe {
    // Degrees the picture is turned clockwise; absent keeps the stored picture as it is (the file's own
    // rotation is not drawn either; an export carries it over as the file's rotation). Only multiples of 90
    // are honoured.
    std::optional<int> rotationDegrees;
    // Empty shows the whole picture; one key crops still; more pan between the keys in time order.
    std::vector<PictureCropKey> crop;
    // How the crop moves between two keys: each edge in a straight line, or as the drawing of the crop at the
    // output size would move with its scale and offset in a straight line (a transform ramp): the inverse of
    // the crop's size and its position in crop sizes are what change linearly.
    enum class Pan { edges, transform };
    Pan pan = Pan::edges;
    PictureFit fit;
    // Grades the finished picture in place, at the output size; empty leaves its colours alone.
    FrameFilter grade;

    // Draws the stored picture whole and unturned, only graded.
    static PictureRecipe graded(FrameFilter grade) {
        PictureRecipe recipe;
        recipe.grade = std::move(grade);
        return recipe;
    }

    // Quarter turns clockwise (−90 is three); 0 when absent or not a multiple of 90.
    int quarterTurns() const;
    // The crop shown at `time`, absent without keys.
    std::optional<PictureRect> cropAt(MediaTime time) const;

    // Where one picture's pixels go, in stored pixels before the turn.
    struct Plan {
        int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;  // the part of the stored picture shown
        int width = 0, height = 0;                                // its scaled size, before the turn
        int quarterTurns = 0;
        bool cropped = false;  // less than the whole stored picture
        std::pair<int, int> turnedSize() const {
            return quarterTurns % 2 ? std::pair(height, width) : std::pair(width, height);
        }
    };
    // The plan for a stored picture of `width` × `height` at `time`. Pixels `aspectNum`/`aspectDen` as wide as
    // they are high are shown at their display width (the player); an export keeps them and their aspect.
    Plan plan(int width, int height, MediaTime time, int aspectNum = 1, int aspectDen = 1) const;
};

}  // namespace dorvik
