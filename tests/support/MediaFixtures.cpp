/*
 * Makes the media files that tests read, mostly by having ffmpeg encode synthetic patterns and
 * tones. Each maker puts its file in the caller's TempDir, passes its arguments to `generateMedia`
 * and returns the path. The path comes back even when ffmpeg failed, with the failure recorded in
 * the running test. Makers with fixed names overwrite their earlier file when called twice on one
 * TempDir.
 */
#include "support/MediaFixtures.h"

namespace dorvik::test {

std::filesystem::path makeClip(const TempDir& dir, const std::string& name, double seconds) {
    const auto out = dir / name;
    const QString dur = QString::number(seconds);
    // At 30 pictures a second, `-g 30` puts keyframes at most one second apart. The title and
    // creation time are fixed so that a test can compare them exactly.
    generateMedia(out, {"-f", "lavfi", "-i", QString("testsrc2=size=320x240:rate=30:duration=%1").arg(dur), "-f",
                        "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(dur), "-c:v",
                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", "-c:a", "aac",
                        "-metadata", "title=Test Clip", "-metadata", "creation_time=2024-05-06T07:08:09Z", "-shortest"});
    return out;
}

std::filesystem::path makeClipAtRate(const TempDir& dir, const QString& rate) {
    // A slash in the rate would split the name into folders: "30000/1001" gives
    // rate-30000-1001.mp4.
    const auto out = dir / ("rate-" + QString(rate).replace('/', '-').toStdString() + ".mp4");
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=0.3:rate=" + rate, "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    return out;
}

std::filesystem::path makeRotatedClip(const TempDir& dir) {
    const auto plain = dir / "halves.mp4";
    // The red 320×120 picture is padded to 320×240 with blue below it, so the top half is red and
    // the bottom blue, and a turned picture can be told from an upright one.
    generateMedia(plain, {"-f", "lavfi", "-i", "color=red:size=320x120:rate=30:duration=2,pad=320:240:0:0:blue",
                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30"});
    const auto out = dir / "rotated.mp4";
    // The packets are copied, not encoded again, so the pictures stay as they were and the
    // rotation is only stated in the metadata.
    generateMedia(out, {"-i", QString::fromStdString(plain.string()), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    return out;
}

std::filesystem::path makeRateClip(const TempDir& dir, const std::string& name, const QString& rate, double seconds,
                                   int gop, bool silent, const QString& size) {
    const auto out = dir / name;
    const QString dur = QString::number(seconds);
    QStringList args{"-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size, rate, dur)};
    // The input and codec options of the sound are left out together for a silent clip, which then
    // has no audio stream at all rather than a quiet one.
    if (!silent) args << "-f" << "lavfi" << "-i" << QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(dur);
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-g" << QString::number(gop);
    if (!silent) args << "-c:a" << "aac" << "-shortest";
    generateMedia(out, args);
    return out;
}

std::filesystem::path makeAudioOnly(const TempDir& dir) {
    const auto out = dir / "tone.m4a";
    generateMedia(out, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:a", "aac"});
    return out;
}

std::filesystem::path makeHevcClip(const TempDir& dir) {
    const auto out = dir / "hevc.mp4";
    // The hvc1 tag is the one Apple's players expect for HEVC in MP4; ffmpeg would write hev1 by
    // default.
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx265", "-preset",
                        "ultrafast", "-x265-params", "log-level=none", "-tag:v", "hvc1", "-pix_fmt", "yuv420p"});
    return out;
}

// The luma offset is 37 times the picture number, modulo 256: a pixel of 100 becomes 248 in
// picture 4 (100 + 148) and 29 in picture 5 (285 − 256). As 37 and 256 share no factor, none of
// the 75 pictures repeats another's offset.
std::filesystem::path makeBFrameClip(const TempDir& dir, const QString& encoder) {
    const bool hevc = encoder == "libx265";
    const auto out = dir / (hevc ? "bframes-hevc.mp4" : "bframes-avc.mp4");
    // With `b-adapt=0` the encoder uses its three B-frames regardless of content. A keyframe
    // interval of 75 spans all 3 s at 25 a second, and `scenecut=0` keeps the brightness jumps
    // from adding keyframes.
    const QString gop = "bframes=3:b-adapt=0:keyint=75:min-keyint=75:scenecut=0";
    // Each picture's brightness steps by 37 so that neighbouring pictures tell apart clearly.
    QStringList args{"-f",  "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=3", "-vf",
                     "format=yuv420p,geq=lum='mod(lum(X,Y)+N*37,256)':cb='cb(X,Y)':cr='cr(X,Y)'",
                     "-c:v", encoder, "-pix_fmt", "yuv420p"};
    if (hevc)
        args << "-x265-params" << gop + ":log-level=none" << "-tag:v" << "hvc1";
    else
        args << "-x264-params" << gop;
    generateMedia(out, args);
    return out;
}

std::filesystem::path makeTaggedClip(const TempDir& dir, const QString& transfer, const std::string& name) {
    const auto out = dir / name;
    // Only the transfer tag varies; primaries and matrix stay bt709, so a difference between two
    // such clips comes from `transfer`.
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1", "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p", "-color_trc", transfer, "-color_primaries", "bt709",
                        "-colorspace", "bt709"});
    return out;
}

std::filesystem::path makeCardClip(const TempDir& dir, const std::string& name, const CardClip& shape) {
    const auto out = dir / name;
    const QString seconds = QString::number(shape.seconds);
    QStringList args{"-f", "lavfi", "-i", QString("testsrc2=size=160x120:rate=%1:duration=%2").arg(shape.rate, seconds)};
    // Input 0 is the picture, so sound inputs count from 1. Each track's noise has its own seed,
    // so that no two tracks sound alike.
    for (int k = 1; k <= shape.tracks; ++k)
        args << "-f" << "lavfi" << "-i"
             << QString("anoisesrc=d=%1:c=white:r=48000:a=0.3:seed=%2").arg(seconds).arg(k);
    args << "-map" << "0:v";
    // Without explicit maps ffmpeg would keep just one audio stream. Two tracks give the maps 0:v,
    // 1:a and 2:a; none gives a clip without sound.
    for (int k = 1; k <= shape.tracks; ++k) args << "-map" << QString("%1:a").arg(k);
    // The expression forces a keyframe at the first picture at or after each whole second: at
    // 30000/1001 that is picture 30, at 1.001 s. Scene-cut keyframes are switched off.
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-force_key_frames"
         << "expr:gte(t,n_forced)" << "-sc_threshold" << "0" << "-c:a" << shape.audioCodec;
    if (!shape.timecode.isEmpty()) args << "-timecode" << shape.timecode;
    // Any name not ending in .mxf, in whatever case, gets the QuickTime muxer, even one ending in
    // .mp4.
    args << "-f" << (QString::fromStdString(name).endsWith(".mxf", Qt::CaseInsensitive) ? "mxf" : "mov");
    generateMedia(out, args);
    return out;
}

std::filesystem::path makeHlgClip(const TempDir& dir) {
    const auto out = dir / "hlg.mp4";
    generateMedia(out, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=60000/1001:duration=1", "-c:v", "libx265",
                        "-preset", "ultrafast", "-x265-params", "log-level=none", "-tag:v", "hvc1", "-pix_fmt",
                        "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace",
                        "bt2020nc"});
    return out;
}

std::filesystem::path makeTextMov(const TempDir& dir) {
    const auto out = dir / "notes.mov";
    writeFile(out, "These are not the frames you are looking for.\n");
    return out;
}

std::filesystem::path makeTruncatedClip(const TempDir& dir, const std::string& name) {
    // The added .mp4 ending makes ffmpeg choose the MP4 muxer whatever ending `name` has.
    const auto whole = makeClip(dir, name + ".whole.mp4", 1.0);
    const auto out = dir / name;
    // The muxer writes the header (moov) after the media data, so the first few KB hold none of it.
    std::filesystem::copy_file(whole, out, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(out, 4096);
    std::filesystem::remove(whole);
    return out;
}

// The names come in the order the directory gives them, which is unspecified, so sort them before
// comparing with a list. The match is case-sensitive, and a missing folder throws.
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace dorvik::test
