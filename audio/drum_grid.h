// SPDX-License-Identifier: GPL-3.0-or-later
// The live tracker's beats checked against the drums: a tempo tracker can settle on the
// off-beats of a groove (hats or a syncopated kick between the beats) or on half the pace of
// one with a drum on nearly every half-beat. The kick and snare hits at the beats and at the
// half-beats between them, over the last two bars, move the grid by half a beat or double it.
// Causal: each beat is judged from hops already heard.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace AudioAnalysis {

class DrumGrid {
  public:
    DrumGrid(int sample_rate, size_t hop_frames);
    void reset();
    // Each hop's mono samples, in order: the onset strength of the kick and snare bands.
    void add_hop(const float* mono);
    // A beat the tracker placed at `beat_hop` (hops since the reset, fractional) at `bpm`: the
    // beats (same unit) to report for it, on the grid as checked so far.
    std::vector<double> on_beat(double beat_hop, double bpm);
    bool shifted() const { return shifted_; }  // beats half a period after the tracker's
    bool doubled() const { return doubled_; }  // a beat on each half-beat as well

  private:
    double onset_near(double hop) const;
    void judge(double bpm);

    size_t hop_frames_;
    double hops_per_second_;
    // One-pole steps: low-pass 300 Hz (kick), low-pass 3 kHz then high-pass 1 kHz (snare).
    float low_coefficient_, mid_coefficient_, bass_coefficient_;
    float low_[2] = {0, 0}, mid_[2] = {0, 0}, bass_[4] = {0, 0, 0, 0};
    double low_level_ = 0.0, mid_level_ = 0.0;  // the previous hop's RMS per band
    double peak_decay_;                         // per hop
    double low_peak_ = 0.0, mid_peak_ = 0.0;    // each band's recent strongest rise
    std::vector<float> onsets_;                 // by hop number, a ring
    size_t hops_ = 0;
    double previous_beat_ = -1.0;  // the tracker's last beat, hops; -1 before the first
    double judged_bpm_ = 0.0;      // the tempo the history was taken at
    std::deque<std::pair<double, double>> history_;  // (on the beat, on the half-beat before)
    bool shifted_ = false;
    bool doubled_ = false;
};

}  // namespace AudioAnalysis
