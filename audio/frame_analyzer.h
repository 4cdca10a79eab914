// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: one analysed frame turned into an AudioFeatures record, with the
// energy detector's beat and tempo. Keeps what a frame needs of the frames before it.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/energy_beat_detector.h"
#include "audio/mp3_player.h"

namespace AudioAnalysis {

class FrameAnalyzer {
  public:
    // `mono` holds `count` samples of one channel at `sample_rate`, analysed at `position`
    // seconds of playback. The switches come from `params`; the beat parameters from `beats`,
    // which the player keeps apart from params.beat_detection.
    AudioFeatures analyze(const float* mono, size_t count, int sample_rate, double position,
                          const AnalysisParams& params, const BeatDetectionParams& beats);

    const EnergyBeatDetector& beat_detector() const { return beat_detector_; }

  private:
    std::vector<double> previous_spectrum_;  // for the onset strength
    EnergyBeatDetector beat_detector_;
    BeatSpacingTempo tempo_;
};

}  // namespace AudioAnalysis
