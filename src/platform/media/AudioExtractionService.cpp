#include "platform/media/AudioExtractionService.h"

#include "platform/base/FileDescriptor.h"
#include "platform/media/FfmpegAudioDecoder.h"
#include "platform/media/FilePacketSource.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

namespace dorvik::audio_extraction {

namespace fs = std::filesystem;

namespace {

// The engines' format. The decoder hands out native-endian samples, which WAVE wants little-endian.
static_assert(std::endian::native == std::endian::little, "WAVE samples are written as the decoder produces them");
constexpr AudioFormat kFormat{16000, 1, AV_SAMPLE_FMT_S16};
constexpr std::size_t kHeaderBytes = 44;
// RIFF states its sizes in 32 bits; at 32,000 bytes a second that is about 37 hours of sound.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

// The canonical 44-byte header of a PCM WAVE file holding `dataBytes` of samples.
std::array<uint8_t, kHeaderBytes> waveHeader(uint32_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> h{};
    const auto tag = [&h](std::size_t at, const char (&text)[5]) { std::copy_n(text, 4, h.begin() + at); };
    const int blockAlign = kFormat.bytesPerFrame();
    tag(0, "RIFF");
    put32(&h[4], static_cast<uint32_t>(kHeaderBytes - 8) + dataBytes);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(&h[16], 16);
    put16(&h[20], 1);  // integer PCM
    put16(&h[22], static_cast<uint16_t>(kFormat.channels));
    put32(&h[24], static_cast<uint32_t>(kFormat.sampleRate));
    put32(&h[28], static_cast<uint32_t>(kFormat.bytesPerSecond()));
    put16(&h[32], static_cast<uint16_t>(blockAlign));
    put16(&h[34], static_cast<uint16_t>(8 * blockAlign / kFormat.channels));
    tag(36, "data");
    put32(&h[40], dataBytes);
    return h;
}

// The WAVE file being written at its final name. It is created new, never through a link nor over a file that
// is there, and removed again unless it was finished: a copy that stops early leaves nothing that could pass for
// a whole one.
class WaveFile {
public:
    explicit WaveFile(fs::path path) : path_(std::move(path)) {
        fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_) throw AudioExtractionError::writerSetup(lastError().message());
        buffer_.reserve(kBufferBytes);
        buffer_.resize(kHeaderBytes);  // the header's place; its sizes are known at the end
    }
    ~WaveFile() {
        if (finished_) return;
        fd_.reset();
        ::unlink(path_.c_str());
    }
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    void append(const std::vector<uint8_t>& bytes) {
        if (dataBytes_ + bytes.size() > kMaxDataBytes)
            throw AudioExtractionError::extractionFailed("the sound is too long for a WAVE file");
        dataBytes_ += bytes.size();
        if (buffer_.size() + bytes.size() > kBufferBytes) flush();
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }

    double seconds() const { return static_cast<double>(dataBytes_) / kFormat.bytesPerSecond(); }

    // Writes what is buffered and the header with the final sizes, and closes the file.
    void finish() {
        flush();
        const auto header = waveHeader(static_cast<uint32_t>(dataBytes_));
        if (::pwrite(fd_.get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) fail();
        if (fd_.reset() != 0) fail();
        finished_ = true;
    }

private:
    void flush() {
        if (!writeFully(fd_.get(), reinterpret_cast<const char*>(buffer_.data()), buffer_.size())) fail();
        buffer_.clear();
    }
    [[noreturn]] static void fail() { throw AudioExtractionError::extractionFailed(lastError().message()); }

    fs::path path_;
    FileDescriptor fd_;
    std::vector<uint8_t> buffer_;
    uint64_t dataBytes_ = 0;
    bool finished_ = false;
};

int firstAudioStream(const AVFormatContext* input) {
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
    return -1;
}

// Whether the container's index places the track's last packet beyond the end of the file: a file cut short after
// its header, whose demuxer then meets the end of the file as if it were the end of the track.
bool endsBeforeItsTrack(AVFormatContext* input, int stream) {
    AVStream* st = input->streams[stream];
    const int count = avformat_index_get_entries_count(st);
    const int64_t size = input->pb ? avio_size(input->pb) : -1;
    if (count <= 0 || size < 0) return false;
    const AVIndexEntry* last = avformat_index_get_entry(st, count - 1);
    return last && last->pos >= 0 && last->pos + last->size > size;
}

}  // namespace

fs::path temporaryAudioPath(const std::string& jobId) {
    return fs::path(QDir::tempPath().toStdString()) / ("dorvik-transcribe-" + jobId + ".wav");
}

void removeTemporaryAudio(const std::string& jobId) {
    std::error_code ignored;
    fs::remove(temporaryAudioPath(jobId), ignored);
}

fs::path extractAudio(const fs::path& source, const std::string& jobId, const CancelToken& token) {
    return extractAudio(source, jobId, token, {});
}

fs::path extractAudio(const fs::path& source, const std::string& jobId, const CancelToken& token,
                      const ChunkObserver& afterChunk) {
    const StopFlagPtr stop = token.hardStopFlag();
    ff::InputPtr input;
    try {
        input = ff::openInput(source, &stop->flag());
    } catch (const MediaError&) {
        if (stop->stopRequested()) throw AudioExtractionError::cancelled();  // the open was interrupted
        throw;  // missing, unreadable or not media: the media layer's sentence, as every other reader shows it
    }
    const int stream = firstAudioStream(input.get());
    if (stream < 0) throw AudioExtractionError::noAudioTrack(source);
    // The demuxer then skips the other tracks' data instead of reading it.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;

    const fs::path target = temporaryAudioPath(jobId);
    std::error_code ignored;
    fs::remove(target, ignored);  // an earlier run's file; a file that stays makes the writer's setup fail

    FilePacketSource packets(input.get(), stream);
    std::optional<FfmpegAudioDecoder> decoder;
    try {
        decoder.emplace(input->streams[stream], &packets, kFormat);
    } catch (const MediaError& e) {
        throw AudioExtractionError::readerSetup(e.what());
    }

    WaveFile wave(target);
    try {
        while (true) {
            const DecodedAudio chunk = decoder->next(*stop);
            if (chunk.frames == 0) break;
            wave.append(chunk.bytes);
            if (afterChunk) afterChunk(wave.seconds());
        }
        // The decoder also ends when a read fails: only the true end of the file makes the copy whole.
        if (packets.endCode() != AVERROR_EOF) throw AudioExtractionError::extractionFailed(ff::errorText(packets.endCode()));
        if (endsBeforeItsTrack(input.get(), stream))
            throw AudioExtractionError::extractionFailed("the file ends before its audio track does");
        if (stop->stopRequested()) throw AudioExtractionError::cancelled();
        wave.finish();
    } catch (const TaskCancelled&) {
        throw AudioExtractionError::cancelled();
    } catch (const MediaError& e) {
        throw AudioExtractionError::extractionFailed(e.what());
    }
    return target;
}

}  // namespace dorvik::audio_extraction
