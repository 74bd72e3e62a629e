/*
 * Reads a media file's tracks, duration and metadata through FFmpeg and answers questions about
 * them. open and load both end in ofInput, which can also be given a container that is already
 * open and fills the asset in one walk over its streams and one over its metadata. The helpers
 * before it translate FFmpeg's codec ids, transfer curves, metadata keys and display matrix into
 * the asset's own terms. The query methods then work on the stored lists without touching the
 * file. hasVideoOrAudioTrack builds no asset and reads as little of the file as it can.
 */
#include "platform/media/MediaAsset.h"

#include "platform/Background.h"
#include "platform/media/ClipLength.h"
#include "platform/media/FFmpeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace dorvik {

// Maps the four corners and measures the box round them. The offset is left out, as it moves the
// box without resizing it. With a quarter turn (0, 1, -1, 0), 1920x1080 gives x from -1080 to 0
// and y from 0 to 1920, so 1080x1920.
std::pair<double, double> AffineTransform::transformedBoundingSize(double width, double height) const {
    const double xs[4] = {0, a * width, c * height, a * width + c * height};
    const double ys[4] = {0, b * width, d * height, b * width + d * height};
    const auto [xmin, xmax] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [ymin, ymax] = std::minmax_element(std::begin(ys), std::end(ys));
    return {*xmax - *xmin, *ymax - *ymin};
}

// The comparison is exact, so a flip, a scaled matrix or a turn by another angle gives nothing;
// the offset is ignored. Exact comparison works for matrices from displayTransform, since 65536 /
// 65536.0 is exactly 1.
std::optional<int> AffineTransform::quarterTurnDegrees() const {
    // In picture coordinates (y down) a clockwise turn by θ maps x to (cos θ, sin θ) and y to (−sin θ, cos θ).
    static constexpr struct {
        double a, b, c, d;
        int degrees;
    } turns[] = {{1, 0, 0, 1, 0}, {0, 1, -1, 0, 90}, {-1, 0, 0, -1, 180}, {0, -1, 1, 0, 270}};
    for (const auto& t : turns)
        if (a == t.a && b == t.b && c == t.c && d == t.d) return t.degrees;
    return std::nullopt;
}

std::string fourCCString(uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (byte >= 0x80) return "????";
        text[i] = static_cast<char>(byte);
    }
    return text;
}

namespace {

uint32_t audioSubtype(AVCodecID id) {
    const char* name = avcodec_get_name(id);
    // PCM has a separate codec id for each sample layout, so the shared name prefix is tested
    // instead of listing them.
    if (std::strncmp(name, "pcm_", 4) == 0) return fourCC("lpcm");
    switch (id) {
        case AV_CODEC_ID_AAC: return fourCC("aac ");
        case AV_CODEC_ID_MP3: return fourCC(".mp3");
        case AV_CODEC_ID_MP2: return fourCC(".mp2");
        case AV_CODEC_ID_AC3: return fourCC("ac-3");
        case AV_CODEC_ID_EAC3: return fourCC("ec-3");
        case AV_CODEC_ID_ALAC: return fourCC("alac");
        case AV_CODEC_ID_FLAC: return fourCC("flac");
        case AV_CODEC_ID_OPUS: return fourCC("opus");
        case AV_CODEC_ID_AMR_NB: return fourCC("samr");
        case AV_CODEC_ID_ADPCM_IMA_QT: return fourCC("ima4");
        default: return fourCC("????");
    }
}

// The file's own tag wins over the table below, because one codec can go by several tags and the
// codec id alone cannot tell which the file uses.
uint32_t videoSubtype(const AVCodecParameters* par, bool isQuickTime) {
    // QuickTime and MPEG-4 files name the sample description themselves ('hvc1' or 'hev1', 'apcn', …).
    if (isQuickTime && par->codec_tag) {
        const uint32_t t = par->codec_tag;
        // FFmpeg keeps the tag's first character in the lowest byte, while the codes here have it
        // in the highest, so the bytes are reversed: 0x31637661 becomes 0x61766331, "avc1".
        const uint32_t code = ((t & 0xff) << 24) | (((t >> 8) & 0xff) << 16) | (((t >> 16) & 0xff) << 8) | (t >> 24);
        bool printable = true;
        // A tag with a control byte or zero in it is no readable code and falls through to the
        // table.
        for (int i = 0; i < 4; ++i) printable = printable && ((code >> (8 * i)) & 0xff) >= 0x20;
        if (printable) return code;
    }
    switch (par->codec_id) {
        case AV_CODEC_ID_H264: return fourCC("avc1");
        case AV_CODEC_ID_HEVC: return fourCC("hvc1");
        case AV_CODEC_ID_MPEG4: return fourCC("mp4v");
        case AV_CODEC_ID_MJPEG: return fourCC("jpeg");
        case AV_CODEC_ID_VP9: return fourCC("vp09");
        case AV_CODEC_ID_AV1: return fourCC("av01");
        case AV_CODEC_ID_DNXHD: return fourCC("AVdn");
        case AV_CODEC_ID_PRORES:
            // The default takes in profile 2 and also a profile that is not known.
            switch (par->profile) {
                case 0: return fourCC("apco");
                case 1: return fourCC("apcs");
                case 3: return fourCC("apch");
                case 4: return fourCC("ap4h");
                case 5: return fourCC("ap4x");
                default: return fourCC("apcn");
            }
        default: return fourCC("????");
    }
}

// Gives nothing when the file does not state its curve, so that callers can tell "not stated" from
// a real BT.709.
std::optional<std::string> transferFunctionName(AVColorTransferCharacteristic trc) {
    namespace tf = transfer_function;
    switch (trc) {
        case AVCOL_TRC_UNSPECIFIED:
        case AVCOL_TRC_RESERVED:
        case AVCOL_TRC_RESERVED0: return std::nullopt;
        // BT.601 and BT.2020 share the BT.709 curve.
        case AVCOL_TRC_BT709:
        case AVCOL_TRC_SMPTE170M: return tf::kITU_R_709_2;
        case AVCOL_TRC_BT2020_10:
        case AVCOL_TRC_BT2020_12: return tf::kITU_R_2020;
        case AVCOL_TRC_SMPTE240M: return tf::kSMPTE_240M_1995;
        case AVCOL_TRC_SMPTE2084: return tf::kSMPTE_ST_2084_PQ;
        case AVCOL_TRC_ARIB_STD_B67: return tf::kITU_R_2100_HLG;
        case AVCOL_TRC_LINEAR: return tf::kLinear;
        case AVCOL_TRC_IEC61966_2_1: return tf::kIEC_sRGB;
        case AVCOL_TRC_SMPTE428: return tf::kSMPTE_ST_428_1;
        // Curves without a constant here go by FFmpeg's own name; a value FFmpeg has no name for
        // counts as not stated.
        default: {
            const char* name = av_color_transfer_name(trc);
            return name ? std::optional<std::string>(name) : std::nullopt;
        }
    }
}


// Container keys that have a format-independent meaning.
std::optional<std::string> commonKeyFor(const std::string& key) {
    // Keys must match exactly, case included. Several keys share one meaning, so a file with both
    // "date" and "creation_time" yields two items under "creationDate".
    static const std::pair<const char*, const char*> table[] = {
        {"title", "title"},
        {"artist", "artist"},
        {"author", "author"},
        {"album", "albumName"},
        {"comment", "description"},
        {"description", "description"},
        {"copyright", "copyrights"},
        {"creation_time", "creationDate"},
        {"date", "creationDate"},
        {"encoder", "software"},
        {"publisher", "publisher"},
        {"language", "language"},
        {"location", "location"},
        {"com.apple.quicktime.title", "title"},
        {"com.apple.quicktime.description", "description"},
        {"com.apple.quicktime.author", "author"},
        {"com.apple.quicktime.artist", "artist"},
        {"com.apple.quicktime.copyright", "copyrights"},
        {"com.apple.quicktime.creationdate", "creationDate"},
        {"com.apple.quicktime.location.ISO6709", "location"},
        {"com.apple.quicktime.make", "make"},
        {"com.apple.quicktime.model", "model"},
        {"com.apple.quicktime.software", "software"},
    };
    for (const auto& [k, common] : table)
        if (key == k) return std::string(common);
    return std::nullopt;
}

bool isPseudoMetadata(const std::string& key) {
    // The file-type box, which FFmpeg lists as metadata, is not metadata of the content.
    return key == "major_brand" || key == "minor_version" || key == "compatible_brands";
}

}  // namespace

namespace ff {

// The matrix is three rows of three; the third column (entries 2, 5 and 8) has no place in an
// affine transform and is skipped. Entries of 65536 at 1 and -65536 at 3 become b = 1 and c = -1,
// which quarterTurnDegrees reports as 90.
AffineTransform displayTransform(const AVStream* st) {
    size_t size = 0;
    const auto* m = reinterpret_cast<const int32_t*>(av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // Without a complete matrix the result is a default-constructed transform.
    if (!m || size < 9 * sizeof(int32_t)) return {};
    const auto fixed = [](int32_t v) { return v / 65536.0; };
    return {fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7])};
}

}  // namespace ff

MediaAsset MediaAsset::open(const std::filesystem::path& path) {
    const ff::InputPtr input = ff::openInput(path);
    return ofInput(input.get(), path);
}

// Only reads from `fmt`, so the caller keeps the container and can go on to decode from it, as
// FrameGrabber::inspectAndGrab does.
MediaAsset MediaAsset::ofInput(const AVFormatContext* fmt, const std::filesystem::path& path) {
    MediaAsset asset;
    asset.path_ = path;
    asset.formatName_ = fmt->iformat->name;
    // The demuxer's name is a list of the formats it handles, so it is searched for "mov" rather
    // than compared.
    const bool isQuickTime = asset.formatName_.find("mov") != std::string::npos;

    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (!ff::isMediaTrack(st)) continue;
        const AVCodecParameters* par = st->codecpar;
        MediaTrack track;
        // Streams passed over above leave gaps, so a track's place in tracks_ can differ from this
        // index: if stream 0 is skipped, the first track holds 1. Use streamIndex to get back to
        // the container's stream.
        track.streamIndex = static_cast<int>(i);
        track.codecName = avcodec_get_name(par->codec_id);
        // 0 stands for a rate the container does not give.
        track.estimatedDataRate = par->bit_rate > 0 ? static_cast<double>(par->bit_rate) : 0;
        // An unknown start or duration is stored as zero, so a zero duration here does not prove
        // the track empty.
        const MediaTime start = st->start_time != AV_NOPTS_VALUE ? ff::toMediaTime(st->start_time, st->time_base)
                                                                 : MediaTime::zero();
        const MediaTime dur = st->duration != AV_NOPTS_VALUE ? ff::toMediaTime(st->duration, st->time_base)
                                                             : MediaTime::zero();
        track.timeRange = {start, dur};
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            track.type = MediaTrack::Type::video;
            track.mediaSubtype = videoSubtype(par, isQuickTime);
            track.naturalWidth = par->width;
            track.naturalHeight = par->height;
            // The average rate is preferred; r_frame_rate steps in when there is no usable
            // average. If neither is usable, the rate and frame duration keep their defaults.
            AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate
                                                                                         : st->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                track.nominalFrameRate = static_cast<float>(av_q2d(rate));
                // A frame lasts the inverse of the rate: 30000/1001 frames a second gives
                // 1001/30000 of a second, kept as a fraction and so without rounding.
                track.nominalFrameDuration = MediaTime(rate.den, rate.num);
            }
            track.preferredTransform = ff::displayTransform(st);
            track.transferFunction = transferFunctionName(par->color_trc);
            // There is no descriptor when the pixel format is unknown. The first component speaks
            // for the picture: 10 for yuv420p10.
            if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format)))
                track.bitsPerComponent = desc->comp[0].depth;
        } else {
            // Whatever isMediaTrack lets through that is not video is recorded as audio.
            track.type = MediaTrack::Type::audio;
            track.mediaSubtype = audioSubtype(par->codec_id);
            track.sampleRate = par->sample_rate;
            track.channelCount = par->ch_layout.nb_channels;
        }
        asset.tracks_.push_back(std::move(track));
    }

    // The length is worked out from the whole container, not from the track ranges gathered above.
    asset.duration_ = clip_length::of(fmt);
    const AVDictionaryEntry* entry = nullptr;
    // Handing the last entry back in moves the search on to the next one, until null ends the
    // walk.
    while ((entry = av_dict_get(fmt->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = entry->key;
        if (isPseudoMetadata(key)) continue;
        // Keys without a common meaning are kept too, with an empty commonKey; commonMetadata
        // leaves them out.
        asset.metadata_.push_back({key, commonKeyFor(key), std::string(entry->value)});
    }
    return asset;
}

QCoro::Task<MediaAsset> MediaAsset::load(std::filesystem::path path) {
    // The job takes the path over, so it holds what it needs while it runs in the background.
    auto open = [path = std::move(path)] { return MediaAsset::open(path); };
    co_return co_await background::run(std::move(open));
}

// Tries the cheap answer first: the header alone is enough for a yes. A no is believed only when
// the header states all streams and their types; otherwise packets are probed.
bool MediaAsset::hasVideoOrAudioTrack(const std::filesystem::path& path) {
    const auto anyTrack = [](const AVFormatContext* fmt) {
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (ff::isMediaTrack(fmt->streams[i])) return true;
        return false;
    };
    try {
        ff::InputPtr input = ff::openInputHeader(path);
        if (anyTrack(input.get())) return true;
        // Streams the header did not state, or whose type only the packets tell, need the full probe.
        bool unknownType = false;
        for (unsigned i = 0; i < input->nb_streams; ++i)
            unknownType = unknownType || input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_UNKNOWN;
        if (!(input->ctx_flags & AVFMTCTX_NOHEADER) && !unknownType) return false;
        // Probing can add streams or settle their types, so they are looked through again.
        return avformat_find_stream_info(input.get(), nullptr) >= 0 && anyTrack(input.get());
    } catch (const MediaError&) {
        // A file that cannot be opened counts as one without tracks; callers do not learn the
        // reason.
        return false;
    }
}

// Returns copies in the container's stream order, and an empty list when no track is of this type.
std::vector<MediaTrack> MediaAsset::tracks(MediaTrack::Type type) const {
    std::vector<MediaTrack> out;
    std::copy_if(tracks_.begin(), tracks_.end(), std::back_inserter(out),
                 [type](const MediaTrack& t) { return t.type == type; });
    return out;
}

// The pointer leads into tracks_, so it is good only while this asset lives and its list is
// unchanged. Null means there is no such track.
const MediaTrack* MediaAsset::first(MediaTrack::Type type) const {
    for (const auto& t : tracks_)
        if (t.type == type) return &t;
    return nullptr;
}

int MediaAsset::videoTrackCount() const {
    return static_cast<int>(std::count_if(tracks_.begin(), tracks_.end(),
                                          [](const MediaTrack& t) { return t.type == MediaTrack::Type::video; }));
}

int MediaAsset::audioTrackCount() const {
    return static_cast<int>(std::count_if(tracks_.begin(), tracks_.end(),
                                          [](const MediaTrack& t) { return t.type == MediaTrack::Type::audio; }));
}

// Keeps the file's order and any repeated common keys, so a caller looking for one value has to
// choose among them.
std::vector<MediaMetadataItem> MediaAsset::commonMetadata() const {
    std::vector<MediaMetadataItem> out;
    std::copy_if(metadata_.begin(), metadata_.end(), std::back_inserter(out),
                 [](const MediaMetadataItem& m) { return m.commonKey.has_value(); });
    return out;
}

}  // namespace dorvik
