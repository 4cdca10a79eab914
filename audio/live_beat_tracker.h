// SPDX-License-Identifier: GPL-3.0-or-later
// Beats of live sound: onsets against an adaptive threshold, the tempo from their periodicity
// and each beat's place (aubio's tempo tracker), checked against the kick and snare (DrumGrid:
// half a beat later, or doubled), then fired when they are heard: predicted from tempo and
// phase once these hold (BeatPredictor), else as found.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/beat_predictor.h"
#include "audio/drum_grid.h"

namespace AudioAnalysis {

class LiveBeatTracker {
  public:
    LiveBeatTracker(int sample_rate, size_t hop_frames);
    ~LiveBeatTracker();
    LiveBeatTracker(const LiveBeatTracker&) = delete;
    LiveBeatTracker& operator=(const LiveBeatTracker&) = delete;

    // Analysis thread. Forgets what it heard: the next hop starts at `stream_seconds` (a
    // seek, a loop, the start).
    void restart(double stream_seconds);
    // The newest hop of a frame: its last hop_frames frames of interleaved samples, following
    // the hop before. True when a beat was found within it.
    bool process(const float* interleaved, size_t frames, size_t channels);
    double tempo() const { return tempo_; }  // BPM of the beats reported, 0 until there is one
    // Stream seconds just past the hops processed since the restart.
    double analysed_until() const;

    // Any thread: the beats (stream seconds) due by `heard`, each once.
    std::vector<double> take_due(double heard);
    bool predicting() const;
    // 0..1: twice the loudest hop's RMS around the last beat found. A predicted beat fires
    // before its sound is analysed, so it takes the strength of the beats before it.
    double beat_strength() const;

  private:
    struct Aubio;  // the library's objects
    void report_beat(double beat_hop, double bpm);
    std::unique_ptr<Aubio> aubio_;
    int sample_rate_;
    size_t hop_frames_;
    double tempo_ = 0.0;
    unsigned last_beat_ = 0;              // the tracker's sample count at its last beat
    double origin_ = 0.0;                 // stream seconds of the tracker's first sample
    size_t hops_ = 0;                     // processed since the restart
    std::array<double, 4> hop_levels_{};  // RMS of the newest hops, by hop number
    double beat_strength_ = 0.0;
    DrumGrid drum_grid_;                  // moves the tracker's beats onto the drums
    mutable std::mutex predictor_mutex_;  // process feeds it, the firing thread asks it
    BeatPredictor predictor_;
};

}  // namespace AudioAnalysis
