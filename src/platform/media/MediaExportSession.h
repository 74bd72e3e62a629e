#pragma once
// Writes a source's audio and video into a new MP4 file: copied unchanged (passthrough) or re-encoded to
// H.264 High and AAC, at the source's size or fitted inside 1920×1080, optionally over a time range and with
// the pictures drawn by a picture recipe. Every audio track goes into a track of its own. Progress is a fraction
// that other threads poll; cancel() stops the run.
//
// Interlaced pictures are deinterlaced before they are drawn and re-encoded; passthrough keeps the fields as they are.
//
// Passthrough presents exactly the requested range: it starts at the keyframe at or before the in point, keeps
// every picture decoded before the out point (B-frames near it are predicted from later pictures), and writes an
// edit list so that playback begins at the in point and ends at the out point. Sound that MP4 cannot carry unchanged
// (PCM) is written as ALAC, which decodes to the same samples, each channel on its own speaker; other streams that
// MP4 cannot carry unchanged, PCM in a layout ALAC would put on other speakers among them, fail the run before
// anything is written. A re-encode's AAC keeps each channel's speaker too, or mixes to a layout AAC names and says
// so (notes()). Rotation, creation time, container metadata and the timecode (moved on to the in point) are carried
// over; a graded picture is tagged as the Rec.709 it is.
//
// An output of a source with a picture holds every picture of its range that a decoder gives, or the run fails and
// writes nothing. Pictures no decoder can give are left out, and the output says so (notes()): those of a stream that
// opens before its first keyframe, the leading pictures of an open group whose group before is not in the file, and a
// damaged picture. An output of a range that holds pictures but none a decoder gives fails too.
#include "platform/base/StopFlag.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PictureRecipe.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

enum class ExportPreset { passthrough, highestQuality, hd1920x1080 };

// How a re-encode encodes where its caller fixes it; a zero keeps the preset's own choice.
struct TranscodeEncoding {
    // Average H.264 bits per second; 0 encodes at a constant quality instead.
    int64_t videoBitRate = 0;
    // Whether the source's sound is written at all.
    bool audio = true;
    // Every audio track of the source, each as its own track; otherwise only the first.
    bool everyAudioTrack = true;
    // AAC sample rate, channel count and bits per second; 0 keeps the source's rate and layout, at 96 kb/s a channel.
    int audioSampleRate = 0;
    int audioChannels = 0;
    int64_t audioBitRate = 0;
};

// The preset's name ("Passthrough", "HighestQuality", "1920x1080").
std::string_view exportPresetName(ExportPreset preset);

// How a re-encoding preset sizes pictures: fitted inside 1920×1080 for hd1920x1080 keeping their aspect, never
// enlarged, even numbers for 4:2:0; unchanged (made even) otherwise.
PictureFit exportPictureFit(ExportPreset preset);
// The size a picture of width × height is written at by the preset.
std::pair<int, int> exportOutputSize(ExportPreset preset, int width, int height);

class MediaExportSession {
public:
    // Opens the source; throws MediaError(cannotOpen) when it cannot be read.
    MediaExportSession(const std::filesystem::path& source, ExportPreset preset);
    ~MediaExportSession();
    MediaExportSession(const MediaExportSession&) = delete;
    MediaExportSession& operator=(const MediaExportSession&) = delete;

    void setOutputPath(std::filesystem::path path) { output_ = std::move(path); }
    // The part of the source to write; absent writes the whole source. Its times count from the start of the
    // picture, as the player's do, and it takes whole pictures: from the one the player shows at its start to the
    // one before the picture the player shows at its end.
    void setTimeRange(std::optional<MediaTimeRange> range) { range_ = range; }
    // How every picture is drawn before it is encoded; ignored by passthrough. A recipe without a box of its own
    // is sized by the preset. A recipe with a turn writes the turned picture and drops the file's rotation.
    void setPictureRecipe(PictureRecipe recipe) { picture_ = std::move(recipe); }
    // Ignored by passthrough.
    void setEncoding(TranscodeEncoding encoding) { encoding_ = encoding; }
    // Decoder and encoder threads; 0 lets FFmpeg choose.
    void setThreadCount(int threads) { threads_ = threads; }
    // Shares a stop flag with the owner (the session makes its own otherwise).
    void setStopFlag(StopFlagPtr stop) { stop_ = std::move(stop); }

    // Blocking. Writes the output file, or throws MediaError and removes what it wrote. A stop request ends
    // it with TaskCancelled.
    void run();

    // After run(): what the output left out or changed, each a sentence for the user (pictures no decoder can give,
    // sound mixed to a layout AAC names); none when it holds the range as it is.
    const std::vector<std::string>& notes() const { return notes_; }

    // Fraction done, 0…1; safe to read from any thread while run() works.
    float progress() const { return progress_.load(std::memory_order_relaxed); }
    // Stops a run in progress (or the next one) from any thread.
    void cancel() { stop_->requestStop(); }

    ExportPreset preset() const { return preset_; }

private:
    struct Impl;
    void runPassthrough();
    void runTranscode();

    std::unique_ptr<Impl> impl_;
    std::filesystem::path source_;
    std::filesystem::path output_;
    ExportPreset preset_;
    std::optional<MediaTimeRange> range_;
    PictureRecipe picture_;
    TranscodeEncoding encoding_;
    int threads_ = 0;
    StopFlagPtr stop_ = StopFlag::make();
    std::atomic<float> progress_{0};
    std::vector<std::string> notes_;
};

}  // namespace dorvik
