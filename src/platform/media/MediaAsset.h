#pragma once
// The facts of one media file: duration, tracks, frame rate, size, transform, codecs and metadata.
// Opening reads the container header (and probes streams that lack parameters); it never decodes
// the whole file. A MediaAsset is a plain value: copy it freely between threads.
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;

namespace dorvik {

// 2-D affine transform in the same sense as a track matrix: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // The clockwise quarter turn (0, 90, 180 or 270 degrees) the transform makes, translation aside;
    // absent when it mirrors, scales or turns by another angle.
    std::optional<int> quarterTurnDegrees() const;
    // Width and height of the box around the rectangle (0, 0, width, height) once transformed.
    std::pair<double, double> transformedBoundingSize(double width, double height) const;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// A four-character code packed most significant byte first ('avc1' = 0x61766331).
constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// The code as four ASCII characters, not trimmed ("aac " keeps its blank); "????" when any byte is not ASCII.
std::string fourCCString(uint32_t code);

// Names of the transfer functions a video format description may declare.
namespace transfer_function {
inline constexpr const char* kITU_R_709_2 = "ITU_R_709_2";
inline constexpr const char* kSMPTE_240M_1995 = "SMPTE_240M_1995";
inline constexpr const char* kSMPTE_ST_2084_PQ = "SMPTE_ST_2084_PQ";
inline constexpr const char* kITU_R_2100_HLG = "ITU_R_2100_HLG";
inline constexpr const char* kITU_R_2020 = "ITU_R_2020";
inline constexpr const char* kSMPTE_ST_428_1 = "SMPTE_ST_428_1";
inline constexpr const char* kLinear = "Linear";
inline constexpr const char* kIEC_sRGB = "IEC_sRGB";
}  // namespace transfer_function

struct MediaTrack {
    enum class Type { video, audio };

    int streamIndex = -1;  // position in the container
    Type type = Type::video;
    uint32_t mediaSubtype = fourCC("????");  // codec as a four-character code
    std::string codecName;                    // the decoder's short name, for messages
    MediaTimeRange timeRange;
    double estimatedDataRate = 0;  // bits per second; 0 when unknown

    // Video only.
    double naturalWidth = 0;  // as stored: the transform is not applied
    double naturalHeight = 0;
    float nominalFrameRate = 0;
    // One frame at the stream's stated rate, exact (1001/30000 s at 29.97 fps); invalid when no rate is stated.
    MediaTime nominalFrameDuration = MediaTime::invalid();
    AffineTransform preferredTransform;
    std::optional<std::string> transferFunction;  // one of transfer_function::*, absent when unspecified
    int bitsPerComponent = 8;

    // Audio only.
    int sampleRate = 0;
    int channelCount = 0;
};

struct MediaMetadataItem {
    std::string key;                       // the container's own key ("title", "com.apple.quicktime.make", …)
    std::optional<std::string> commonKey;  // the format-independent key ("title", "creationDate", …) when one applies
    std::optional<std::string> stringValue;
    friend bool operator==(const MediaMetadataItem&, const MediaMetadataItem&) = default;
};

class MediaAsset {
public:
    // Opens and inspects the file on the calling thread; throws MediaError (Kind::cannotOpen) when it is
    // missing, unreadable or not a container the media layer can read. A readable container without audio
    // or video tracks opens with an empty track list.
    static MediaAsset open(const std::filesystem::path& path);

    // The same on the background pool.
    static QCoro::Task<MediaAsset> load(std::filesystem::path path);

    // Whether the file opens as a container holding a video or audio track: what open() would list, told from
    // the container's header where it states its streams, so no frame is decoded; a container that finds its
    // streams only in its packets is probed as open() does. False when the file cannot be opened. Calling thread.
    static bool hasVideoOrAudioTrack(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    // How long the clip lasts: its picture's length, or without a picture its sound's (other tracks never count).
    MediaTime duration() const { return duration_; }
    const std::vector<MediaTrack>& tracks() const { return tracks_; }
    std::vector<MediaTrack> tracks(MediaTrack::Type type) const;
    const MediaTrack* firstVideoTrack() const { return first(MediaTrack::Type::video); }
    const MediaTrack* firstAudioTrack() const { return first(MediaTrack::Type::audio); }
    int videoTrackCount() const;
    int audioTrackCount() const;

    // Container-level metadata, in the container's order.
    const std::vector<MediaMetadataItem>& metadata() const { return metadata_; }
    // The items that have a common key, in the same order.
    std::vector<MediaMetadataItem> commonMetadata() const;
    std::string formatName() const { return formatName_; }

private:
    friend class FrameGrabber;  // inspects a file it goes on to decode, opening it once for both
    // The facts of a container already opened (header read, streams probed), as open() reads them.
    static MediaAsset ofInput(const AVFormatContext* input, const std::filesystem::path& path);
    const MediaTrack* first(MediaTrack::Type type) const;

    std::filesystem::path path_;
    MediaTime duration_ = MediaTime::zero();
    std::vector<MediaTrack> tracks_;
    std::vector<MediaMetadataItem> metadata_;
    std::string formatName_;
};

}  // namespace dorvik
