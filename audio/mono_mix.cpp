// SPDX-License-Identifier: GPL-3.0-or-later
// The channels of a frame mixed to their mean.

#include "audio/mono_mix.h"

namespace AudioAnalysis {

void mix_to_mono(const float* interleaved, size_t frames, size_t channels, float* out) {
    // The share is taken once so each frame's mean costs one multiply; a stereo frame of 0.4 and
    // 0.2 gives 0.3.
    const float share = 1.0f / static_cast<float>(channels);
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = interleaved + f * channels;
        float sum = 0.0f;
        for (size_t c = 0; c < channels; ++c) sum += frame[c];
        out[f] = sum * share;
    }
}

const float* MonoMix::mix(const float* interleaved, size_t frames, size_t channels) {
    // One channel is already mono, so the input comes back uncopied.
    if (channels <= 1) return interleaved;
    // Resizing here may move the buffer, which is why an earlier returned pointer lasts only until
    // the next call.
    mono.resize(frames);
    mix_to_mono(interleaved, frames, channels, mono.data());
    return mono.data();
}

}  // namespace AudioAnalysis
