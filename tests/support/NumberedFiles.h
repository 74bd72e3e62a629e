#pragma once
// Camera files with B-frames whose pictures carry their number as the numbered clips' do (CardFixtures.h), shaped
// by the name's extension:
// - .MTS, .m2ts: AVCHD: M2TS packets, H.264 and AC-3 sound beginning 0.485 s before the picture; .ts: the same in
//   plain transport stream packets. SPS and PPS come before every keyframe, as cameras write them.
// - .MXF: MPEG-2 in open groups of pictures (XDCAM style) with 24-bit PCM; .MOV: H.264 with 24-bit PCM; .mp4: H.264
//   with AAC.
// The B-frames (three in a row in H.264, two in MPEG-2) come after the pictures they wait for, so decoding and
// presentation orders differ.
#include "support/Fixtures.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace dorvik::test {

struct NumberedFile {
    int gop = 12;  // pictures from one keyframe to the next
    double seconds = 4;
    // 1080i-style (H.264 only): each picture woven top field first from two fields of the same number, coded
    // interlaced.
    bool interlaced = false;
    // Transport streams: the file begins at this picture in decoding order, as a recording picked up in mid-stream
    // does; the pictures before the first keyframe after it cannot be decoded.
    int cutAt = 0;
};
std::filesystem::path makeNumberedFile(const TempDir& dir, const std::string& name, const NumberedFile& shape);

// The camera files seeks and frame steps are tried on, `seconds` long: an AVCHD-shaped interlaced .MTS with groups of
// 12 pictures, an 8 s transport stream picked up in mid-stream (keyframes every 2 s, the first 1.48 s in), MP4 with
// groups of 25, MOV and XDCAM-style MXF with groups of 12.
struct NamedFile {
    const char* name;
    NumberedFile shape;
};
std::vector<NamedFile> cameraFiles(double seconds);
void PrintTo(const NamedFile& file, std::ostream* out);
// A test name for one of them: its name up to the extension.
std::string testName(const NamedFile& file);

// A picture as the ffmpeg command decodes it: its number and where it starts, in seconds from the video stream's
// start (the player's time).
struct FilePicture {
    int number = -1;
    double time = 0;
};
// Every picture of the file in order; fails the test when ffmpeg and ffprobe disagree on how many there are.
std::vector<FilePicture> filePictures(const std::filesystem::path& file);
// The length of one tick of the file's video stream, in seconds. A time shows the picture at the nearest tick.
double timeBase(const std::filesystem::path& file);

}  // namespace dorvik::test
