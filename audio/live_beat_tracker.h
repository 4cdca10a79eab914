// SPDX-License-Identifier: GPL-3.0-or-later
// Beats of live sound as they happen: onsets against an adaptive threshold, the tempo from
// their periodicity, and each beat predicted from tempo and phase (aubio's tempo tracker), so
// an event comes on the beat rather than after it.
#pragma once

#include <cstddef>
#include <memory>

namespace AudioAnalysis {

class LiveBeatTracker {
  public:
    LiveBeatTracker(int sample_rate, size_t hop_frames);
    ~LiveBeatTracker();
    LiveBeatTracker(const LiveBeatTracker&) = delete;
    LiveBeatTracker& operator=(const LiveBeatTracker&) = delete;

    // The newest hop of a frame: its last hop_frames frames of interleaved samples. True when
    // a beat falls within it.
    bool process(const float* interleaved, size_t frames, size_t channels);
    double tempo() const { return tempo_; }  // BPM, 0 until there is one

  private:
    struct Aubio;  // the library's objects
    std::unique_ptr<Aubio> aubio_;
    size_t hop_frames_;
    double tempo_ = 0.0;
    unsigned last_beat_ = 0;  // the tracker's sample count at its last beat
};

}  // namespace AudioAnalysis
