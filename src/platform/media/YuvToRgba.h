#pragma once
// Private to the media layer: 8-bit 4:4:4 YUV pictures into RGBA, rounded exactly. swscale's conversion at full
// chroma runs in plain C and costs a 4K transcode three times what scaling the picture does; this one works
// eight pixels at a time where the processor allows.
#include "platform/media/FFmpeg.h"

namespace dorvik::ff {

// Converts `src` (8-bit planar 4:4:4 YUV) into `dst` (RGBA of the same size, opaque) with `matrix` (see colourMatrix)
// and the given range, as swscale's accurate full-chroma conversion does, to within one code value.
void yuv444ToRgba(const AVFrame* src, AVFrame* dst, int matrix, bool fullRange);

}  // namespace dorvik::ff
