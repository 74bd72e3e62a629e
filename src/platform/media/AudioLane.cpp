/*
 * Carries one audio track from decoded frames to encoded packets. The constructor opens decoder
 * and encoder, settles sample format, rate and layout, adds the output stream and prepares the
 * converter and a sample FIFO. handle() cuts a frame to the window and sends it through resample()
 * into the FIFO, from which encodeFromFifo() takes frames of the encoder's size and has the muxer
 * drain the packets. finish() comes last: it empties decoder, converter and FIFO in that order, so
 * that what one stage still holds reaches the next.
 */
#include "platform/media/AudioLane.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace dorvik {

namespace {

void channelLayoutOf(const AVCodecContext* dec, AVChannelLayout* layout) {
    // An unspecified layout knows only its channel count, so FFmpeg's default for that count
    // stands in, with one channel as the least.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(layout, std::max(1, dec->ch_layout.nb_channels));
    else
        av_channel_layout_copy(layout, &dec->ch_layout);
}

// The sample format ALAC takes for a stream's decoded samples without changing one of them; none when it cannot.
AVSampleFormat losslessFormat(AVSampleFormat decoded, int rawBits) {
    switch (decoded) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: return AV_SAMPLE_FMT_S16P;
        case AV_SAMPLE_FMT_S32:
        // A raw bit count of 0 means unknown and is refused like one above 24, because ALAC would
        // then perhaps drop low bits. Smaller integers above widen to 16 bits without loss.
        case AV_SAMPLE_FMT_S32P: return rawBits > 0 && rawBits <= 24 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_NONE;
        default: return AV_SAMPLE_FMT_NONE;
    }
}

// The layouts an encoder takes (ALAC: one for each count up to 8).
std::vector<AVChannelLayout> layoutsOf(const AVCodec* encoder) {
    std::vector<AVChannelLayout> layouts;
    // The encoder's list ends with a layout of zero channels; without an encoder the result is
    // empty, so no placement can be found.
    for (const AVChannelLayout* layout = encoder ? encoder->ch_layouts : nullptr; layout && layout->nb_channels; ++layout)
        if (layout->order == AV_CHANNEL_ORDER_NATIVE) layouts.push_back(*layout);
    return layouts;
}

// The layouts an AAC track states so that a decoder reads them back: the standard channel configurations first (a
// sound without speakers takes them as FFmpeg's default layouts), then the program configurations that decode to a
// layout again. Others (5.1 with side surrounds, 6.1, 7.1 with front centre pairs, …) come back as channels without
// speakers.
const std::vector<AVChannelLayout>& aacLayouts() {
    static const std::vector<AVChannelLayout> layouts = [] {
        std::vector<AVChannelLayout> all;
        for (const uint64_t mask : {AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_STEREO, AV_CH_LAYOUT_SURROUND, AV_CH_LAYOUT_4POINT0,
                                    AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK, AV_CH_LAYOUT_7POINT1,
                                    AV_CH_LAYOUT_2POINT1, AV_CH_LAYOUT_2_1, AV_CH_LAYOUT_QUAD, AV_CH_LAYOUT_2_2,
                                    AV_CH_LAYOUT_6POINT0_FRONT}) {
            AVChannelLayout layout{};
            av_channel_layout_from_mask(&layout, mask);
            all.push_back(layout);
        }
        return all;
    }();
    return layouts;
}

// What AAC mixes a sound to whose channels none of its layouts places.
uint64_t aacMixLayout(int channels) {
    // Seven channels go to 7.1, three to six to 5.1.
    return channels <= 2 ? AV_CH_LAYOUT_STEREO : channels <= 6 ? AV_CH_LAYOUT_5POINT1_BACK : AV_CH_LAYOUT_7POINT1;
}

// The zeroed buffer keeps the text terminated; a description longer than 127 characters is cut.
std::string describe(const AVChannelLayout& layout) {
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

}  // namespace

// Judges by the container's parameters, without opening a decoder. The constructor repeats both
// tests on the opened decoder's values and throws where those do not fit.
bool AudioLane::fitsLossless(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    return ChannelPlacement::find(par->ch_layout, layoutsOf(avcodec_find_encoder(AV_CODEC_ID_ALAC))) &&
           losslessFormat(static_cast<AVSampleFormat>(par->format), par->bits_per_raw_sample) != AV_SAMPLE_FMT_NONE;
}

AudioLane::AudioLane(AVFormatContext* ic, AVFormatContext* oc, int index, Codec codec,
                     const TranscodeEncoding& encoding, int threads, const TranscodeWindow& window, Muxer& mux)
    : window_(window), mux_(mux) {
    ist_ = ic->streams[index];
    dec_ = ff::openDecoder(ist_, threads);
    const bool alac = codec == Codec::alac;
    const AVCodec* encoder = avcodec_find_encoder(alac ? AV_CODEC_ID_ALAC : AV_CODEC_ID_AAC);
    if (!encoder)
        throw MediaError(MediaError::Kind::encodeFailed,
                         std::string("The ") + (alac ? "ALAC" : "AAC") + " encoder is not available.");
    enc_.reset(avcodec_alloc_context3(encoder));
    int rate = dec_->sample_rate;
    if (alac) {
        // The decoded samples as they are: same rate, channels and bits.
        enc_->sample_fmt = losslessFormat(dec_->sample_fmt, dec_->bits_per_raw_sample);
        if (enc_->sample_fmt == AV_SAMPLE_FMT_NONE)
            throw MediaError(MediaError::Kind::unsupportedStream, "The sound cannot be kept without loss.");
        // losslessFormat() lets 32-bit samples through only with up to 24 raw bits, so encoding 24
        // loses none.
        if (enc_->sample_fmt == AV_SAMPLE_FMT_S32P) enc_->bits_per_raw_sample = 24;
        std::optional<ChannelPlacement> placed = ChannelPlacement::find(dec_->ch_layout, layoutsOf(encoder));
        if (!placed) throw MediaError(MediaError::Kind::unsupportedStream, "The sound cannot be kept without loss.");
        av_channel_layout_copy(&enc_->ch_layout, &placed->layout);
        from_ = std::move(placed->from);
    } else {
        bool supported = false;
        // A source rate missing from the encoder's list, or an encoder without a list, leads to
        // 48000. A rate set in the encoding then overrides either choice.
        for (const int* r = encoder->supported_samplerates; r && *r; ++r) supported = supported || *r == rate;
        if (!supported) rate = 48000;
        if (encoding.audioSampleRate > 0) rate = encoding.audioSampleRate;
        enc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        // A requested channel count wins over placement: from_ stays empty, the converter does any
        // mixing, and mixedFrom() stays empty too.
        if (encoding.audioChannels > 0) {
            av_channel_layout_default(&enc_->ch_layout, encoding.audioChannels);
        } else if (std::optional<ChannelPlacement> placed = ChannelPlacement::find(dec_->ch_layout, aacLayouts())) {
            av_channel_layout_copy(&enc_->ch_layout, &placed->layout);
            from_ = std::move(placed->from);
        } else if (!ChannelPlacement::namesSpeakers(dec_->ch_layout)) {
            channelLayoutOf(dec_.get(), &enc_->ch_layout);
        } else {
            av_channel_layout_from_mask(&enc_->ch_layout, aacMixLayout(dec_->ch_layout.nb_channels));
            mixed_ = {describe(dec_->ch_layout), describe(enc_->ch_layout)};
        }
        // Needs the layout chosen above: by default stereo gets 192000 bits a second and 5.1 gets
        // 576000.
        enc_->bit_rate = encoding.audioBitRate > 0 ? encoding.audioBitRate : 96000LL * enc_->ch_layout.nb_channels;
    }
    enc_->sample_rate = rate;
    // One tick is one sample, so nextPts_ can simply count samples.
    enc_->time_base = AVRational{1, rate};
    enc_->thread_count = threads;
    // Such containers keep the codec's setup data in their header. The flag must be set before the
    // encoder opens, which is when that data is made.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ff::check(avcodec_open2(enc_.get(), encoder, nullptr), MediaError::Kind::encodeFailed,
              std::string("Cannot open the ") + (alac ? "ALAC" : "AAC") + " encoder");
    ost_ = avformat_new_stream(oc, nullptr);
    if (!ost_) throw MediaError(MediaError::Kind::writeFailed, "Cannot add a stream to the output.");
    ff::check(avcodec_parameters_from_context(ost_->codecpar, enc_.get()), MediaError::Kind::encodeFailed,
              "Cannot set up the audio stream");
    ost_->time_base = enc_->time_base;
    ff::copyStreamInfo(ist_, ost_, ff::SideData::rotation);
    // Placed channels are only relabelled and put in order: the conversion changes how their samples are laid out,
    // never mixes them.
    AVChannelLayout inLayout{};
    // Naming the encoder's own layout as the input keeps the converter from remixing; its output
    // is still in source order until resample() applies from_.
    if (!from_.empty())
        av_channel_layout_copy(&inLayout, &enc_->ch_layout);
    else
        channelLayoutOf(dec_.get(), &inLayout);
    SwrContext* swr = nullptr;
    const int src = swr_alloc_set_opts2(&swr, &enc_->ch_layout, enc_->sample_fmt, rate, &inLayout, dec_->sample_fmt,
                                        dec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    // Owned before the check below, so a failed setup still frees the converter.
    swr_.reset(swr);
    ff::check(src < 0 ? src : swr_init(swr), MediaError::Kind::encodeFailed, "Cannot set up the audio conversion");
    fifo_.reset(av_audio_fifo_alloc(enc_->sample_fmt, enc_->ch_layout.nb_channels, 4096));
    const AVRational srcRate{1, dec_->sample_rate};
    // Both bounds count samples at the source's rate, but endSample_ is relative to the start. At
    // 48000, a start of 1.5 s gives 72000 and a duration of 1 s gives 48000. INT64_MAX marks an
    // open end and is not rescaled.
    startSample_ = av_rescale_q(window.baseUs + window.startUs, AV_TIME_BASE_Q, srcRate);
    endSample_ = window.durationUs == INT64_MAX ? INT64_MAX : av_rescale_q(window.durationUs, AV_TIME_BASE_Q, srcRate);
}

void AudioLane::handle(AVFrame* frame) {
    if (done_) return;
    const int rate = dec_->sample_rate;
    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // Position relative to the window's start, negative before it; a frame without a timestamp
    // counts as lying at the start.
    const int64_t first = ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts, ist_->time_base, AVRational{1, rate}) - startSample_;
    const int64_t skip = std::max<int64_t>(0, -first);
    // With startSample_ 72000, a 1024-sample frame at 71500 has first -500, so 500 samples are
    // skipped and 524 kept. An open end is not used in the subtraction, which would overflow for a
    // negative first.
    const int64_t keep =
        std::min<int64_t>(frame->nb_samples, endSample_ == INT64_MAX ? frame->nb_samples : endSample_ - first);
    if (keep <= skip) {
        // A frame wholly before the window is just dropped; one at or past its end finishes the
        // lane.
        if (first >= endSample_) done_ = true;
        return;
    }
    const int channels = frame->ch_layout.nb_channels;
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    const int bps = av_get_bytes_per_sample(fmt);
    const bool planar = av_sample_fmt_is_planar(fmt);
    std::vector<const uint8_t*> in(planar ? channels : 1);
    // Planar sound has one pointer per channel, interleaved sound a single one. Skipping 500
    // samples of 16-bit stereo moves each plane by 1000 bytes, or the interleaved pointer by 2000.
    for (size_t c = 0; c < in.size(); ++c) in[c] = frame->extended_data[c] + skip * bps * (planar ? 1 : channels);
    resample(in.data(), static_cast<int>(keep - skip));
    encodeFromFifo(false);
    window_.report((first + keep) / double(rate));
    if (first + frame->nb_samples >= endSample_) done_ = true;
}

void AudioLane::finish(AVFrame* frame) {
    // A null packet drains the decoder. Once the window's end is reached this is skipped, as
    // handle() would drop those frames anyway.
    if (!done_) ff::decodePacket(dec_.get(), nullptr, frame, [this](AVFrame* f) { handle(f); });
    resample(nullptr, 0);  // what the resampler still holds
    encodeFromFifo(true);
    mux_.finish(enc_.get(), ost_);
}

void AudioLane::resample(const uint8_t** in, int count) {
    // An upper bound that includes samples held from earlier calls; a null input with count 0
    // drains those.
    const int outMax = swr_get_out_samples(swr_.get(), count);
    if (outMax <= 0) return;
    uint8_t** planes = nullptr;
    int lines = 0;
    ff::check(av_samples_alloc_array_and_samples(&planes, &lines, enc_->ch_layout.nb_channels, outMax, enc_->sample_fmt,
                                                 0),
              MediaError::Kind::encodeFailed, "Out of memory");
    const int got = swr_convert(swr_.get(), planes, outMax, in, count);
    if (got > 0) {
        // Every format encoded is planar: a channel's place is its plane's.
        std::vector<uint8_t*> ordered(planes, planes + enc_->ch_layout.nb_channels);
        // Reorders plane pointers, not samples: with from_ {2, 0, 1}, encoded channel 0 reads
        // converted plane 2.
        for (std::size_t i = 0; i < from_.size(); ++i) ordered[i] = planes[from_[i]];
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(ordered.data()), got);
    }
    // The samples share one block that starts at the first plane, so it is freed before the
    // pointer array. Both go before the check below, which may throw.
    av_freep(&planes[0]);
    av_freep(&planes);
    ff::check(got, MediaError::Kind::encodeFailed, "Audio conversion failed");
}

void AudioLane::encodeFromFifo(bool flush) {
    const int frameSize = enc_->frame_size > 0 ? enc_->frame_size : 1024;
    // With frames of 1024, 2500 samples give two frames and leave 452 waiting for more sound or
    // for the flush. Only the flush may send a short frame, which has to be the track's last.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        ff::FramePtr out = ff::makeFrame();
        out->nb_samples = n;
        out->format = enc_->sample_fmt;
        out->sample_rate = enc_->sample_rate;
        av_channel_layout_copy(&out->ch_layout, &enc_->ch_layout);
        // Sizes the buffer from the sample count, format and layout, so those are set first.
        ff::check(av_frame_get_buffer(out.get(), 0), MediaError::Kind::encodeFailed, "Out of memory");
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(out->extended_data), n);
        out->pts = nextPts_;
        nextPts_ += n;
        ff::check(avcodec_send_frame(enc_.get(), out.get()), MediaError::Kind::encodeFailed, "Encoding failed");
        // Packets are taken out after each frame, because an encoder with full output refuses
        // further input.
        mux_.drain(enc_.get(), ost_);
    }
}

}  // namespace dorvik
