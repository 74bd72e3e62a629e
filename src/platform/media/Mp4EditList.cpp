#include "platform/media/Mp4EditList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvik::mp4_edit_list {

namespace {

constexpr uint64_t kMaxMovieBox = 64ull << 20;  // our own files' movie boxes are far smaller

uint64_t readBE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

void writeBE(uint8_t* p, int bytes, uint64_t v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v & 0xFF);
}

struct Box {
    uint8_t* body;
    uint64_t size;  // of the body
    std::string_view type;
};

// The child boxes of a body; stops at the first malformed header.
std::vector<Box> children(uint8_t* body, uint64_t size) {
    std::vector<Box> out;
    uint64_t at = 0;
    while (at + 8 <= size) {
        uint64_t boxSize = readBE(body + at, 4);
        uint64_t header = 8;
        if (boxSize == 1) {
            if (at + 16 > size) break;
            boxSize = readBE(body + at + 8, 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - at;
        }
        if (boxSize < header || boxSize > size - at) break;
        out.push_back({body + at + header, boxSize - header, {reinterpret_cast<const char*>(body + at + 4), 4}});
        at += boxSize;
    }
    return out;
}

const Box* find(const std::vector<Box>& boxes, std::string_view type) {
    for (const auto& b : boxes)
        if (b.type == type) return &b;
    return nullptr;
}

// The duration field of an mvhd or tkhd body: its offset and width by version.
std::pair<uint64_t, int> durationField(const Box& box) {
    const bool v1 = box.size > 0 && box.body[0] == 1;
    if (box.type == "mvhd") return v1 ? std::pair<uint64_t, int>{24, 8} : std::pair<uint64_t, int>{16, 4};
    return v1 ? std::pair<uint64_t, int>{28, 8} : std::pair<uint64_t, int>{20, 4};  // tkhd
}

uint64_t getDuration(const Box& box) {
    const auto [offset, width] = durationField(box);
    return offset + width <= box.size ? readBE(box.body + offset, width) : 0;
}

void setDuration(const Box& box, uint64_t value) {
    const auto [offset, width] = durationField(box);
    if (offset + width <= box.size) writeBE(box.body + offset, width, value);
}

// Shortens the last edit so that the edits end by `end` (movie time units); gives the edits' new total.
std::optional<uint64_t> clampEdits(const Box& elst, uint64_t end) {
    if (elst.size < 8) return std::nullopt;
    const bool v1 = elst.body[0] == 1;
    const uint64_t count = readBE(elst.body + 4, 4);
    const uint64_t entrySize = v1 ? 20 : 12;
    const int width = v1 ? 8 : 4;
    if (count == 0 || 8 + count * entrySize > elst.size) return std::nullopt;
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* entry = elst.body + 8 + i * entrySize;
        uint64_t segment = readBE(entry, width);
        if (i == count - 1) {
            segment = std::min(segment, end > total ? end - total : 0);
            writeBE(entry, width, segment);
        }
        total += segment;
    }
    return total;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void clampPresentationEnds(const std::filesystem::path& file, const std::vector<std::optional<double>>& ends) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "r+b"));
    if (!f) throw std::runtime_error("cannot open " + file.filename().string());
    // Find the movie box among the top-level boxes.
    uint64_t at = 0, moovAt = 0, moovHeader = 0, moovSize = 0;
    while (true) {
        uint8_t header[16];
        if (std::fseek(f.get(), static_cast<long>(at), SEEK_SET) != 0 || std::fread(header, 1, 8, f.get()) != 8) break;
        uint64_t size = readBE(header, 4);
        uint64_t headerSize = 8;
        if (size == 1) {
            if (std::fread(header + 8, 1, 8, f.get()) != 8) break;
            size = readBE(header + 8, 8);
            headerSize = 16;
        }
        if (size < headerSize) break;  // 0 ("to the end") only ends a file after its movie box here
        if (std::string_view(reinterpret_cast<const char*>(header + 4), 4) == "moov") {
            moovAt = at, moovHeader = headerSize, moovSize = size - headerSize;
            break;
        }
        at += size;
    }
    if (moovSize == 0 || moovSize > kMaxMovieBox) throw std::runtime_error("no movie box in " + file.filename().string());
    std::vector<uint8_t> moov(moovSize);
    if (std::fseek(f.get(), static_cast<long>(moovAt + moovHeader), SEEK_SET) != 0 ||
        std::fread(moov.data(), 1, moov.size(), f.get()) != moov.size())
        throw std::runtime_error("cannot read the movie box of " + file.filename().string());

    const auto top = children(moov.data(), moov.size());
    const Box* mvhd = find(top, "mvhd");
    if (!mvhd || mvhd->size < 20) throw std::runtime_error("no movie header in " + file.filename().string());
    const uint64_t timescale = readBE(mvhd->body + (mvhd->body[0] == 1 ? 20 : 12), 4);
    uint64_t movieDuration = 0;
    std::size_t track = 0;
    for (const auto& box : top) {
        if (box.type != "trak") continue;
        const auto parts = children(box.body, box.size);
        const Box* tkhd = find(parts, "tkhd");
        const Box* edts = find(parts, "edts");
        const std::size_t index = track++;
        if (tkhd && edts && index < ends.size() && ends[index] && timescale > 0) {
            const auto edits = children(edts->body, edts->size);
            if (const Box* elst = find(edits, "elst")) {
                const auto end = static_cast<uint64_t>(std::ceil(std::max(0.0, *ends[index]) * double(timescale)));
                if (const auto total = clampEdits(*elst, end)) setDuration(*tkhd, std::min(getDuration(*tkhd), *total));
            }
        }
        if (tkhd) movieDuration = std::max(movieDuration, getDuration(*tkhd));
    }
    setDuration(*mvhd, movieDuration);

    if (std::fseek(f.get(), static_cast<long>(moovAt + moovHeader), SEEK_SET) != 0 ||
        std::fwrite(moov.data(), 1, moov.size(), f.get()) != moov.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write " + file.filename().string());
}

}  // namespace dorvik::mp4_edit_list
