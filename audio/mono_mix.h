// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis hears one channel: the mean of a frame's channels, so a spectrum bin stands for
// the same frequency and a band for the same sound whatever the file's channel count.
#pragma once

#include <cstddef>
#include <vector>

namespace AudioAnalysis {

// Writes the mean of each frame's channels to out[0 .. frames).
void mix_to_mono(const float* interleaved, size_t frames, size_t channels, float* out);

class MonoMix {
  public:
    // `frames` frames of `channels` interleaved samples as one channel: `interleaved` itself
    // for one channel, else the mix, which lives until the next call.
    const float* mix(const float* interleaved, size_t frames, size_t channels);

  private:
    std::vector<float> mono;
};

}  // namespace AudioAnalysis
