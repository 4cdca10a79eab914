// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: the sound stream, interleaved float samples in, AAC out through the muxer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include "video/muxer.h"
#include "video/video.h"

// The fifo cuts the resampled samples into the encoder's frame size.
struct SoundStream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;  // nullptr: the output has no audio
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    std::vector<float> planar;  // resampler output staging, one plane per channel
    int inputRate = 0;
    std::int64_t nextPts = 0;  // samples at the encoder's rate
};

bool addSoundStream(Muxer& muxer, SoundStream& sound, const VideoSettings& settings,
                    std::string* error);
bool encodeSound(Muxer& muxer, SoundStream& sound, const float* interleaved,
                 std::size_t sampleFrames, std::string* error);
bool flushSound(Muxer& muxer, SoundStream& sound, std::string* error);
void freeSoundStream(SoundStream& sound);
