// SPDX-License-Identifier: GPL-3.0-or-later
// The sound stream: interleaved float samples in whatever rate the track has, turned into
// planar floats at a rate AAC supports and cut into the encoder's 1024-sample frames.

#include <algorithm>

#include "video/sound_stream.h"

// The bit rate grows with the channel count (see openAacEncoder), so stereo gets 192000 bits per
// second and mono 96000.
constexpr int kAacBitsPerChannel = 96000;  // bits per second

// The input rate when AAC takes it, else the nearest rate above it, else the highest.
static int chooseAacRate(const AVCodec* encoder, int inputRate) {
    // An encoder that lists no rates gets the input rate unchanged.
    if (!encoder->supported_samplerates) return inputRate;
    int above = 0, highest = 0;
    // The list ends at a zero entry. With a list of 48000 and 96000, an input of 22050 gives 48000
    // (the smallest rate above it), and an input of 192000 finds nothing above, so it gives the
    // highest, 96000.
    for (const int* rate = encoder->supported_samplerates; *rate; ++rate) {
        if (*rate == inputRate) return inputRate;
        if (*rate > inputRate && (above == 0 || *rate < above)) above = *rate;
        if (*rate > highest) highest = *rate;
    }
    return above ? above : highest;
}

// Every field is set before openStreamEncoder, because the encoder reads them when it opens. The
// encoder's frame_size is only known after opening, and createResampler depends on it.
static bool openAacEncoder(Muxer& muxer, SoundStream& sound, const VideoSettings& settings,
                           std::string* error) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) {
        *error = "The AAC encoder is not available in this FFmpeg";
        return false;
    }
    if (!addEncodedStream(muxer, encoder, &sound.stream, &sound.codec, error)) return false;
    AVCodecContext* codec = sound.codec;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = chooseAacRate(encoder, settings.sampleRate);
    // This picks the standard layout for the count, so 2 channels become stereo; the resampler
    // uses the same layout on both sides.
    av_channel_layout_default(&codec->ch_layout, settings.channels);
    codec->bit_rate = static_cast<std::int64_t>(kAacBitsPerChannel) * settings.channels;
    // One tick per sample at the encoder's rate, so nextPts and each frame's pts count samples.
    codec->time_base = {1, codec->sample_rate};
    const std::string what = "for " + std::to_string(settings.channels) + " channels at " +
                             std::to_string(codec->sample_rate) + " Hz";
    return openStreamEncoder(muxer, sound.stream, codec, what, error);
}

static bool createResampler(SoundStream& sound, int inputRate, std::string* error) {
    AVCodecContext* codec = sound.codec;
    sound.inputRate = inputRate;
    // Input and output share one channel layout. Only the sample format (interleaved FLT to planar
    // FLTP) and the rate (the track's rate to the encoder's rate) change.
    int made = swr_alloc_set_opts2(&sound.resample, &codec->ch_layout, AV_SAMPLE_FMT_FLTP,
                                   codec->sample_rate, &codec->ch_layout, AV_SAMPLE_FMT_FLT,
                                   inputRate, 0, nullptr);
    // swr_init runs only when the allocation worked, so `made` holds the first failure.
    if (made >= 0) made = swr_init(sound.resample);
    sound.fifo =
        av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, codec->ch_layout.nb_channels, codec->frame_size);
    sound.frame = av_frame_alloc();
    // All three allocations are checked together. Whatever was created stays in the struct, and
    // freeSoundStream releases it.
    if (made < 0 || !sound.fifo || !sound.frame) {
        *error = "Cannot set up the audio conversion";
        return false;
    }
    sound.frame->format = AV_SAMPLE_FMT_FLTP;
    sound.frame->sample_rate = codec->sample_rate;
    // The buffer is allocated for a full encoder frame. sendSoundFrame later lowers nb_samples for
    // a short last frame, which still fits in this buffer.
    sound.frame->nb_samples = codec->frame_size;
    av_channel_layout_copy(&sound.frame->ch_layout, &codec->ch_layout);
    const int allocated = av_frame_get_buffer(sound.frame, 0);
    if (allocated < 0) {
        *error = "Cannot allocate an audio frame: " + describeAvError(allocated);
        return false;
    }
    return true;
}

bool addSoundStream(Muxer& muxer, SoundStream& sound, const VideoSettings& settings,
                    std::string* error) {
    // The encoder must be open first: the resampler takes its rate and layout, and the fifo and
    // frame take its frame_size.
    return openAacEncoder(muxer, sound, settings, error) &&
           createResampler(sound, settings.sampleRate, error);
}

// Sends one frame of `samples` (the last may be shorter) from the fifo to the encoder.
static bool sendSoundFrame(Muxer& muxer, SoundStream& sound, int samples, std::string* error) {
    // The encoder may still hold a reference to the previous frame's buffer; in that case this
    // gives the frame a buffer of its own before it is filled.
    const int writable = av_frame_make_writable(sound.frame);
    if (writable < 0) {
        *error = "Cannot allocate an audio frame: " + describeAvError(writable);
        return false;
    }
    sound.frame->nb_samples = samples;
    // Callers never ask for more than the fifo holds: encodeSound waits for a full frame, and
    // flushSound takes the smaller of the fill and the frame size.
    av_audio_fifo_read(sound.fifo, reinterpret_cast<void**>(sound.frame->data), samples);
    // The pts advances by the samples actually sent. With 1024-sample frames the fourth frame gets
    // pts 3072, and a short last frame moves nextPts by fewer samples.
    sound.frame->pts = sound.nextPts;
    sound.nextPts += samples;
    const int sent = avcodec_send_frame(sound.codec, sound.frame);
    if (sent < 0) {
        *error = "Encoding audio failed: " + describeAvError(sent);
        return false;
    }
    return drainEncodedPackets(muxer, sound.codec, sound.stream, error);
}

// Resamples `sampleFrames` input frames (none: drains the resampler) into the fifo.
static bool resampleIntoFifo(SoundStream& sound, const float* interleaved, std::size_t sampleFrames,
                             std::string* error) {
    const int channels = sound.codec->ch_layout.nb_channels;
    // swr_get_out_samples gives an upper bound on the output, including samples the resampler
    // still holds. For example, 16384 frames going from 44100 to 48000 Hz give roughly 17834, plus
    // that backlog.
    const int room = swr_get_out_samples(sound.resample, static_cast<int>(sampleFrames));
    if (room < 0) {
        *error = "Converting audio failed: " + describeAvError(room);
        return false;
    }
    // The staging buffer only grows and is reused between calls. Channel c's plane starts at c ×
    // room floats.
    if (sound.planar.size() < static_cast<std::size_t>(room) * channels)
        sound.planar.resize(static_cast<std::size_t>(room) * channels);
    // checkNumbers keeps channels within kMaxChannels, so this array always has a slot for each
    // plane.
    std::uint8_t* planes[kMaxChannels];
    for (int c = 0; c < channels; ++c)
        planes[c] = reinterpret_cast<std::uint8_t*>(sound.planar.data() + std::size_t(c) * room);
    const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(interleaved)};
    // A null input asks swr_convert to flush, handing out the samples the resampler has delayed.
    const int converted = swr_convert(sound.resample, planes, room, interleaved ? input : nullptr,
                                      static_cast<int>(sampleFrames));
    if (converted < 0) {
        *error = "Converting audio failed: " + describeAvError(converted);
        return false;
    }
    // Only converted samples are written. A short write means the fifo could not grow to take
    // them.
    if (converted > 0 &&
        av_audio_fifo_write(sound.fifo, reinterpret_cast<void**>(planes), converted) < converted) {
        *error = "Cannot buffer audio: out of memory";
        return false;
    }
    return true;
}

bool encodeSound(Muxer& muxer, SoundStream& sound, const float* interleaved,
                 std::size_t sampleFrames, std::string* error) {
    // Bounded pieces keep the staging buffer small whatever the caller hands over at once.
    const std::size_t piece = 16384;
    // Every input frame holds `channels` floats, so the piece starting at `done` begins done ×
    // channels floats in.
    const int channels = sound.codec->ch_layout.nb_channels;
    // For example, 40000 frames go through as pieces of 16384, 16384 and 7232.
    for (std::size_t done = 0; done < sampleFrames; done += piece) {
        const std::size_t count = std::min(piece, sampleFrames - done);
        if (!resampleIntoFifo(sound, interleaved + done * channels, count, error)) return false;
        // Only whole frames go to the encoder here. A remainder smaller than frame_size waits in
        // the fifo for the next call or for flushSound.
        while (av_audio_fifo_size(sound.fifo) >= sound.codec->frame_size)
            if (!sendSoundFrame(muxer, sound, sound.codec->frame_size, error)) return false;
    }
    return true;
}

bool flushSound(Muxer& muxer, SoundStream& sound, std::string* error) {
    // The resampler's delayed tail must reach the fifo before the last, partial frame is cut;
    // otherwise the end of the sound would be lost.
    if (!resampleIntoFifo(sound, nullptr, 0, error)) return false;
    while (av_audio_fifo_size(sound.fifo) > 0) {
        // With 2500 samples left and 1024-sample frames, this sends 1024, 1024 and then 452.
        const int samples = std::min(av_audio_fifo_size(sound.fifo), sound.codec->frame_size);
        if (!sendSoundFrame(muxer, sound, samples, error)) return false;
    }
    // A null frame puts the encoder into draining. AVERROR_EOF means it was already draining, so a
    // repeated flush is not treated as an error.
    const int sent = avcodec_send_frame(sound.codec, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) {
        *error = "Flushing the AAC encoder failed: " + describeAvError(sent);
        return false;
    }
    // The packets the encoder produces while draining reach the muxer here.
    return drainEncodedPackets(muxer, sound.codec, sound.stream, error);
}

// Every pointer ends up null, so a partly set-up stream, or a second call, has nothing left to
// free.
void freeSoundStream(SoundStream& sound) {
    avcodec_free_context(&sound.codec);
    swr_free(&sound.resample);
    if (sound.fifo) av_audio_fifo_free(sound.fifo);
    sound.fifo = nullptr;
    av_frame_free(&sound.frame);
}
