// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: the specific events one analysed frame raises, some against the
// frame before it. The player hands them to its callbacks.
#pragma once

#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

class FrameEvents {
  public:
    // In the order they are raised: BEAT, ENERGY_PEAK, SPECTRAL_CHANGE (bass, mid and treble
    // shares against the previous frame), HARMONIC_CHANGE, DYNAMICS_CHANGE, ONSET, SILENCE; each
    // carries `timestamp` and the frame's features. Every threshold is strict. The frame then
    // becomes the previous one, whether or not anybody listens.
    std::vector<AudioEvent> events_for(const AudioFeatures& features, double timestamp,
                                       const AnalysisParams& params);

  private:
    FrequencyBands previous_bands_;
    double previous_harmonic_ratio_ = 0.0;
    double previous_dynamics_ = 0.0;
};

}  // namespace AudioAnalysis
