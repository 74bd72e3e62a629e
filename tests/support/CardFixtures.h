#pragma once
// Clips shaped the way camera cards hold them, for the tests of timing and interlace: pictures that tell which
// picture they are, interlaced transport streams, variable frame rates, sound that begins before the picture.
#include "support/Fixtures.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::test {

// Pictures 160×16 that carry their number: ten 16×16 blocks across, block i white when bit i of the number is
// set. H.264 with a keyframe every 25 pictures, `seconds` long, at `rate` ("25", "60000/1001"), or at a variable
// rate of 25 a second on average whose pictures last 55, 15, 55 and 35 ms in turn. The sound (AAC, 48 kHz)
// starts at zero and the picture about 0.1 s later.
struct NumberedClip {
    QString rate = "25";
    bool variable = false;
    double seconds = 4;
};
std::filesystem::path makeNumberedClip(const TempDir& dir, const std::string& name, const NumberedClip& shape);
// A transport stream of such numbered pictures, shaped as cameras and recorders write them (.MTS: M2TS packets): 25
// a second (or `rate`), H.264 with three B-frames between references (so each keyframe is decoded before it is
// shown) and a keyframe every `gop` pictures, optionally coded interlaced, with `audioCodec` sound ("ac3", "aac")
// beginning with the picture. `codec` "mpeg2video" codes MPEG-2 with two B-frames instead, in open groups (the
// B-frames decoded after a keyframe but shown before it refer to the group before), as HDV and XDCAM write it. A name
// ending in .MP4 or .MOV (any case) gets the same packets in QuickTime; one ending in .MXF gets MXF, with the sound as
// 24-bit PCM in `channels` channels (0: none) and without B-frames, whose order the MXF writer at hand does not
// record. `size` ("720x576") scales the numbered pictures up.
// `cutSeconds` cuts that much off the front of a longer stream, packets as they are, as a recording that began
// mid-stream: it opens on pictures whose keyframe it lacks, numbered from the first one kept. The ffmpeg command cuts
// by decoding time, so only some cuts keep every picture after the first: 0.48 s does, keeping pictures 13 on, of
// which 16, decoded first, is where the stream starts. `cutAtGroup` cuts instead where the first group at or after
// `cutSeconds` begins, as a recorder splitting its files does: the stream opens on that group's keyframe, and an open
// group's leading pictures lack the group they refer to.
struct NumberedStream {
    int gop = 12;
    double seconds = 3;
    QString audioCodec = "ac3";
    bool interlaced = false;
    double cutSeconds = 0;
    QString rate = "25";
    QString codec = "libx264";
    QString size = {};
    int channels = 1;
    bool cutAtGroup = false;
};
std::filesystem::path makeNumberedStream(const TempDir& dir, const std::string& name, const NumberedStream& shape);
// Overwrites the bytes of the file's `packet`-th picture packet (in decoding order, from 0) as a damaged card block
// would: no decoder gives that picture. For MP4 and QuickTime, whose H.264 packets start with their length.
void damagePicture(const std::filesystem::path& file, int packet);
// Turns the transport stream packets that carry a transport stream's `picture`-th picture (in presentation order, from
// 0) into null packets, as a recording that lost them: the demuxer gives no packet at all for that picture.
void losePicture(const std::filesystem::path& file, int picture);
// The decoding-order index of the packet of the file's `picture`-th picture, counted in presentation order from 0.
int packetOfPicture(const std::filesystem::path& file, int picture);
// Where each picture of the file starts, in presentation order, in seconds from the first one's start: the source's own
// picture times.
std::vector<double> pictureTimes(const std::filesystem::path& file);
// The number a picture of such a clip carries (at any size it was scaled to); -1 when it carries none.
int pictureNumber(const QImage& picture);
// The numbers of every picture the file shows, in order, as the ffmpeg command decodes it (edit lists applied).
std::vector<int> pictureNumbers(const std::filesystem::path& file);
// The same for each of `files`, decoded a few at a time.
std::vector<std::vector<int>> pictureNumbers(const std::vector<std::filesystem::path>& files);

// A 1080i-style card, kept small: 320×240, 25 pictures a second, each woven top field first from two fields
// 1/50 s apart. A bar 12 pixels wide crosses the black picture, 6 pixels further every field, so a woven
// picture shows it at two places, one on the even rows and one on the odd; the top field of picture k shows
// it at x = 12k (mod 300). H.264 coded interlaced, with a keyframe every 12 pictures; `transportStream` writes an
// AVCHD-like .MTS (M2TS packets, AC-3 sound beginning 0.485 s before the picture), else an MP4 without sound.
std::filesystem::path makeInterlacedClip(const TempDir& dir, const std::string& name, bool transportStream,
                                         double seconds = 3.4);
// Where the bar of such a clip (or of a copy scaled to another width) begins on each row of a picture (-1 on a row
// without it).
std::vector<int> barColumns(const QImage& picture);
// The picture's number if its rows all show the bar at one place (within `slack` pixels), absent when the rows
// disagree: two fields of different times woven into one picture.
std::optional<int> wholePictureNumber(const QImage& picture, int slack = 3);
// The number of the picture a woven picture's top field comes from: where the bar lies on its even rows.
int topFieldNumber(const QImage& picture);
// Every picture the file shows, as the ffmpeg command decodes it, at the given size.
std::vector<QImage> decodedPictures(const std::filesystem::path& file, int width, int height);

// One value ffprobe reports for the first stream of a type ("v" or "a"), or for the format.
std::string probeValue(const std::filesystem::path& file, const QString& entries, const QString& stream = {});

}  // namespace dorvik::test
