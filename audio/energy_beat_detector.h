// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: beats as jumps of a frame's energy over a short moving average, and
// the tempo read from their spacing. What serves when neither a beat map nor the live tracker
// does (BeatSource in mp3_player.h).
#pragma once

#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

// How strong a beat found in an analysed frame is, from the frame's RMS: min(2 * energy, 1).
// Shared by the energy detector and the live tracker, whose beats carry no strength of their own.
double frame_beat_strength(double energy);

class EnergyBeatDetector {
  public:
    // Whether a frame of this RMS, analysed at `position` seconds of playback, is a beat: above
    // the mean of the last five energies (itself included) by params.threshold, and at least
    // 60 / params.max_bpm after the previous beat unless the position jumped back (loop, seek).
    bool detect(double energy, double position, const BeatDetectionParams& params);

    const std::vector<double>& energies() const { return energies_; }  // at most 20, oldest first
    const std::vector<double>& beat_times() const { return beat_times_; }  // positions, at most 20

  private:
    std::vector<double> energies_;
    std::vector<double> beat_times_;
};

// The median spacing of recent beats as BPM, clamped to the params' range and smoothed: each
// update keeps 80 % of the previous estimate.
class BeatSpacingTempo {
  public:
    // Takes the beat times (oldest first) into the estimate; with three beats or fewer the
    // estimate stays. Returns the estimate in BPM, 0 until the first update that counts.
    double update(const std::vector<double>& beat_times, const BeatDetectionParams& params);

  private:
    double bpm_ = 0.0;
};

}  // namespace AudioAnalysis
