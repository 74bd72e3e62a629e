/*
 * Loads the whole movie box of an MP4 file into memory, lowers durations there and writes the box
 * back over itself. `children` splits a stretch of the buffer into boxes, `find` picks one, and
 * the field helpers give byte positions in that same buffer, so nothing may resize it between
 * parsing and writing. Durations are only lowered and keep their width, so no box changes size.
 * The movie duration comes last because it depends on what the track cuts leave.
 */
#include "platform/media/Mp4EditList.h"

#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik::mp4_edit_list {
namespace {

// The movie box holds only tables; far below this even for hours of media.
constexpr uint64_t kMaxMovieBoxBytes = 256ull << 20;

[[noreturn]] void malformed(const std::filesystem::path& file, const std::string& why) {
    throw MediaError(MediaError::Kind::writeFailed, "Cannot finish " + file.filename().string() + ": " + why + ".");
}

// Big-endian, as MP4 stores its numbers: bytes 00 00 02 58 give 600. Nothing is bounds-checked
// here, so callers check the box first.
uint64_t readBig(const std::string& b, std::size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Fills from the last byte backwards and drops whatever does not fit in `bytes`; callers stay
// clear of that by writing only values smaller than the one they replace.
void writeBig(std::string& b, std::size_t at, int bytes, uint64_t v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + i] = static_cast<char>(v & 0xff);
}

// Positions count from the start of the buffer, and `type` is a view into it, so a box is usable
// only while that buffer stays alive and unresized.
struct Box {
    std::string_view type;
    std::size_t body = 0;  // first byte after the header
    std::size_t end = 0;
};

// The boxes directly inside [begin, end) of the buffer.
std::vector<Box> children(const std::string& b, std::size_t begin, std::size_t end, const std::filesystem::path& file) {
    std::vector<Box> boxes;
    for (std::size_t at = begin; at < end;) {
        if (end - at < 8) malformed(file, "a box is cut short");
        uint64_t size = readBig(b, at, 4);
        std::size_t header = 8;
        // A size of 1 means the real size follows the type as 8 bytes; a size of 0 means the box
        // runs to the end of its parent.
        if (size == 1) {
            if (end - at < 16) malformed(file, "a box is cut short");
            size = readBig(b, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A size smaller than the header is refused too, which also guarantees that `at` moves
        // forward and the loop ends.
        if (size < header || size > end - at) malformed(file, "a box overruns its parent");
        boxes.push_back({std::string_view(b).substr(at + 4, 4), at + header, at + static_cast<std::size_t>(size)});
        at += static_cast<std::size_t>(size);
    }
    return boxes;
}

// Gives the first box of that type, or null; the pointer goes into `boxes` and lasts only as long
// as that vector.
const Box* find(const std::vector<Box>& boxes, std::string_view type) {
    const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Box& box) { return box.type == type; });
    return it == boxes.end() ? nullptr : &*it;
}

// Where a full box of version 0 or 1 keeps a field that is 4 bytes wide in version 0 and 8 in version 1.
struct Field {
    std::size_t at;
    int bytes;
};

void need(const Box& box, std::size_t bytes, const std::filesystem::path& file) {
    if (box.end - box.body < bytes) malformed(file, "a " + std::string(box.type) + " box is cut short");
}

// The duration field of a track header (tkhd) or movie header (mvhd), after the version, flags and two times,
// then the track id and a reserved word (tkhd) or the time scale (mvhd).
Field durationField(const std::string& b, const Box& box, std::size_t between, const std::filesystem::path& file) {
    // The version byte must be inside the box before it can choose the layout. For a track header
    // (`between` 8) the duration then starts 20 bytes into the body in version 0 and 28 in version
    // 1.
    need(box, 4, file);
    const bool wide = b[box.body] == 1;
    const std::size_t at = box.body + 4 + (wide ? 16 : 8) + between;
    need(box, at - box.body + (wide ? 8 : 4), file);
    return {at, wide ? 8 : 4};
}

// Cuts the track's edits so that together they last `limit` at most; gives the new total.
uint64_t cutEdits(std::string& b, const Box& elst, uint64_t limit, const std::filesystem::path& file) {
    need(elst, 8, file);
    const bool wide = b[elst.body] == 1;
    // An entry is a duration, a media time and a 4-byte rate: 8 + 8 + 4 or 4 + 4 + 4 bytes.
    const std::size_t entryBytes = wide ? 20 : 12;
    const uint64_t count = readBig(b, elst.body + 4, 4);
    if (count > (elst.end - elst.body - 8) / entryBytes) malformed(file, "an edit list is cut short");
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = elst.body + 8 + i * entryBytes;
        const uint64_t duration = readBig(b, entry, wide ? 8 : 4);
        // Each edit keeps what is left of the limit. With a limit of 100, edits of 40, 80 and 30
        // become 40, 60 and 0; the emptied entry stays in the list so that the box keeps its size.
        const uint64_t kept = std::min(duration, limit - std::min(limit, total));
        if (kept != duration) writeBig(b, entry, wide ? 8 : 4, kept);
        total += kept;
    }
    return total;
}

}  // namespace

void limitVideoPresentation(const std::filesystem::path& file, MediaTime length) {
    // An invalid time has no positive time scale, which the rescaling below divides by.
    if (!length.isValid()) malformed(file, "its length is not known");
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!io) malformed(file, "it cannot be opened");
    io.seekg(0, std::ios::end);
    const uint64_t fileSize = static_cast<uint64_t>(io.tellg());

    // Find the movie box among the top-level boxes.
    uint64_t at = 0, moovAt = 0, moovSize = 0;
    while (at + 8 <= fileSize) {
        std::string header(16, '\0');
        io.seekg(static_cast<std::streamoff>(at));
        // Asks for no more than the file still holds, since a read past the end would put the
        // stream in a failed state and make the later reads fail.
        io.read(header.data(), static_cast<std::streamsize>(std::min<uint64_t>(16, fileSize - at)));
        uint64_t size = readBig(header, 0, 4);
        if (size == 1) size = readBig(header, 8, 8);
        if (size == 0) size = fileSize - at;
        if (size < 8 || size > fileSize - at) malformed(file, "a top-level box overruns the file");
        if (header.compare(4, 4, "moov") == 0) {
            moovAt = at, moovSize = size;
            break;
        }
        at += size;
    }
    if (moovSize == 0) malformed(file, "it has no movie box");
    if (moovSize > kMaxMovieBoxBytes) malformed(file, "its movie box is too large");
    std::string moov(static_cast<std::size_t>(moovSize), '\0');
    io.seekg(static_cast<std::streamoff>(moovAt));
    if (!io.read(moov.data(), static_cast<std::streamsize>(moovSize))) malformed(file, "it cannot be read");

    // The buffer is parsed as one box to learn where its body starts, after a header of 8 or 16
    // bytes.
    const std::vector<Box> top = children(moov, 0, moov.size(), file);
    if (top.size() != 1) malformed(file, "its movie box is malformed");
    const std::vector<Box> movie = children(moov, top[0].body, top[0].end, file);
    const Box* mvhd = find(movie, "mvhd");
    if (!mvhd) malformed(file, "it has no movie header");
    need(*mvhd, 4, file);
    const std::size_t scaleAt = mvhd->body + 4 + (moov[mvhd->body] == 1 ? 16 : 8);
    need(*mvhd, scaleAt - mvhd->body + 4, file);
    const uint64_t timescale = readBig(moov, scaleAt, 4);
    if (timescale == 0) malformed(file, "its movie time scale is zero");
    // Into movie ticks, rounded down: 1001/24000 s at 1000 ticks a second is 41.7 and becomes 41.
    // A negative length counts as zero.
    const uint64_t limit = static_cast<uint64_t>(av_rescale_rnd(std::max<int64_t>(length.value, 0),
                                                                static_cast<int64_t>(timescale), length.timescale,
                                                                AV_ROUND_DOWN));

    // Video tracks first; a timecode track then lasts as long as the longest picture shown.
    struct Track {
        Field tkhdDuration;
        uint64_t duration = 0;
        std::optional<Box> elst = {};
        bool video = false, timecode = false;
    };
    std::vector<Track> tracks;
    for (const Box& trak : movie) {
        if (trak.type != "trak") continue;
        const std::vector<Box> track = children(moov, trak.body, trak.end, file);
        const Box* tkhd = find(track, "tkhd");
        if (!tkhd) malformed(file, "a track has no header");
        Track t{durationField(moov, *tkhd, 8, file)};
        t.duration = readBig(moov, t.tkhdDuration.at, t.tkhdDuration.bytes);
        if (const Box* mdia = find(track, "mdia")) {
            const std::vector<Box> media = children(moov, mdia->body, mdia->end, file);
            if (const Box* hdlr = find(media, "hdlr")) {
                // The handler type sits after 4 bytes of version and flags and 4 more, hence 12
                // bytes in all.
                need(*hdlr, 12, file);
                t.video = moov.compare(hdlr->body + 8, 4, "vide") == 0;
                t.timecode = moov.compare(hdlr->body + 8, 4, "tmcd") == 0;
            }
        }
        if (const Box* edts = find(track, "edts")) {
            const std::vector<Box> edits = children(moov, edts->body, edts->end, file);
            // Copied, because `edits` goes away with this block.
            if (const Box* elst = find(edits, "elst")) t.elst = *elst;
        }
        tracks.push_back(std::move(t));
    }
    const auto cut = [&](Track& t, uint64_t to) {
        // A track with no edit list keeps its header duration, even one beyond the limit.
        if (!t.elst) return;
        const uint64_t presented = cutEdits(moov, *t.elst, to, file);
        if (presented < t.duration) {
            t.duration = presented;
            writeBig(moov, t.tkhdDuration.at, t.tkhdDuration.bytes, t.duration);
        }
    };
    uint64_t pictures = 0;
    for (Track& t : tracks) {
        if (!t.video) continue;
        cut(t, limit);
        pictures = std::max(pictures, t.duration);
    }
    uint64_t longest = 0;
    for (Track& t : tracks) {
        // The limit still applies here because `pictures` can exceed it when a video track has no
        // edit list.
        if (t.timecode) cut(t, std::min(limit, pictures));
        // Counts every track, so a sound track that outlasts the pictures keeps the movie duration
        // up.
        longest = std::max(longest, t.duration);
    }
    const Field mvhdDuration = durationField(moov, *mvhd, 4, file);
    if (longest < readBig(moov, mvhdDuration.at, mvhdDuration.bytes))
        writeBig(moov, mvhdDuration.at, mvhdDuration.bytes, longest);

    io.seekp(static_cast<std::streamoff>(moovAt));
    // Flushed here so that a failed write is reported instead of being lost when the stream
    // closes.
    if (!io.write(moov.data(), static_cast<std::streamsize>(moov.size())) || !io.flush())
        malformed(file, "it cannot be rewritten");
}

}  // namespace dorvik::mp4_edit_list
