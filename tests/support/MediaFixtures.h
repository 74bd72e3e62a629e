#pragma once
// Media files for tests of the media layer and its users, generated with the ffmpeg command into a folder.
#include "support/Fixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dorvik::test {

// 2 s, 320×240 at 30 fps, H.264 in MP4 with a 48 kHz AAC tone; a keyframe every second.
std::filesystem::path makeClip(const TempDir& dir, const std::string& name = "clip.mp4", double seconds = 2.0);
// A silent 64×48 H.264 clip of 0.3 s at `rate` frames per second ("25", "30000/1001", …).
std::filesystem::path makeClipAtRate(const TempDir& dir, const QString& rate);
// A landscape 320×240 clip, top half red and bottom half blue, stored with a quarter-turn display matrix.
std::filesystem::path makeRotatedClip(const TempDir& dir);
// H.264 test pattern at an exact frame rate ("25", "30000/1001"), a keyframe every `gop` frames, with an AAC
// tone unless `silent`.
std::filesystem::path makeRateClip(const TempDir& dir, const std::string& name, const QString& rate, double seconds,
                                   int gop, bool silent = false, const QString& size = "160x120");
// AAC audio only, in an .m4a.
std::filesystem::path makeAudioOnly(const TempDir& dir);
// HEVC ('hvc1') without audio.
std::filesystem::path makeHevcClip(const TempDir& dir);
// 3 s of a moving 64×36 test pattern at 25 fps whose brightness jumps from picture to picture, silent, with one keyframe at the start and every other picture
// in groups of three B-frames (the middle one a reference) before the P-frame they wait for. `encoder` is
// "libx264" (H.264 'avc1') or "libx265" (HEVC 'hvc1').
std::filesystem::path makeBFrameClip(const TempDir& dir, const QString& encoder);
// H.264 tagged with the given transfer characteristic ("bt709", "arib-std-b67", …).
std::filesystem::path makeTaggedClip(const TempDir& dir, const QString& transfer, const std::string& name);
// A clip shaped like a camera card's: `seconds` of a 160×120 test pattern at `rate`, H.264 with a keyframe every
// second, and `tracks` mono tracks of 48 kHz white noise (each its own, each different) in `audioCodec`
// ("pcm_s24le", "pcm_s16le", …). A name ending in .MXF (any case) gets MXF; every other name gets QuickTime, as
// cameras write into .MOV and .MP4. `timecode` ("10:00:00:00", drop-frame "10:00:00;00") stamps a timecode: the
// container's in MXF, a timecode track in QuickTime.
struct CardClip {
    QString audioCodec = "pcm_s24le";
    int tracks = 1;
    QString timecode = {};
    QString rate = "25";
    double seconds = 2.0;
};
std::filesystem::path makeCardClip(const TempDir& dir, const std::string& name, const CardClip& shape = {});
// 1 s of a 160×120 test pattern in 10-bit HEVC ('hvc1') at 59.94 fps, tagged HLG: BT.2020 primaries and matrix,
// ARIB STD-B67 transfer.
std::filesystem::path makeHlgClip(const TempDir& dir);
// A text file with a video extension.
std::filesystem::path makeTextMov(const TempDir& dir);
// A clip cut short after its first 4 KB: the start of an MP4 whose header never made it to disk.
std::filesystem::path makeTruncatedClip(const TempDir& dir, const std::string& name = "cut.mp4");

// Names of the entries of a folder that begin with `prefix` (temporary files left behind, …).
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix);


}  // namespace dorvik::test
