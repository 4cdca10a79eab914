// SPDX-License-Identifier: GPL-3.0-or-later
// Beats of live sound: the beat map's tracker (onset envelope, tempo, the beat chain on the
// kick and snare) run again and again over the last seconds heard, its newest beats fed to a
// predictor, which fires them when they are heard: predicted from tempo and phase once these
// hold (BeatPredictor), else as found.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/beat_map.h"
#include "audio/beat_predictor.h"

namespace AudioAnalysis {

class LiveBeatTracker {
  public:
    LiveBeatTracker(int sample_rate, size_t hop_frames);
    LiveBeatTracker(const LiveBeatTracker&) = delete;
    LiveBeatTracker& operator=(const LiveBeatTracker&) = delete;

    // Analysis thread. Forgets what it heard: the next hop starts at `stream_seconds` (a
    // seek, a loop, the start).
    void restart(double stream_seconds);
    // The newest hop of a frame: its last hop_frames frames of interleaved samples, following
    // the hop before.
    void process(const float* interleaved, size_t frames, size_t channels);
    double tempo() const { return tempo_; }  // BPM of the beats found, 0 until there are some
    // Stream seconds just past the hops processed since the restart.
    double analysed_until() const;

    // Any thread: the beats (stream seconds) due by `heard`, each once.
    std::vector<double> take_due(double heard);
    bool predicting() const;
    // 0..1: twice the loudest hop's RMS at the last beat found. A predicted beat fires before
    // its sound is analysed, so it takes the strength of the beats before it.
    double beat_strength() const;

  private:
    void follow_map();
    double level_near(double stream_seconds) const;

    int sample_rate_;
    size_t hop_frames_;
    std::vector<float> mono_;         // the newest hop
    std::unique_ptr<OnsetEnvelope> envelope_;  // of the last seconds tracked over
    size_t forgotten_ = 0;            // envelope values dropped since the restart
    double next_map_ = 0.0;           // stream seconds heard when the beats are found again
    double last_fed_ = -1e300;        // stream seconds of the newest beat fed to the predictor
    double tempo_ = 0.0;
    std::deque<std::vector<double>> recent_maps_;  // the newest maps' beats, stream seconds
    std::vector<float> hop_levels_;   // RMS of the newest hops, a ring by hop number
    double origin_ = 0.0;             // stream seconds of the first hop since the restart
    size_t hops_ = 0;                 // processed since the restart
    double beat_strength_ = 0.0;
    mutable std::mutex predictor_mutex_;  // process feeds it, the firing thread asks it
    BeatPredictor predictor_;
};

}  // namespace AudioAnalysis
