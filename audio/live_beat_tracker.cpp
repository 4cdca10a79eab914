// SPDX-License-Identifier: GPL-3.0-or-later
// The causal beat tracker for live capture, on aubio's tempo object.

#include "audio/live_beat_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>

#include "audio/mono_mix.h"

namespace AudioAnalysis {

struct LiveBeatTracker::Aubio {
    aubio_tempo_t* tempo = nullptr;
    fvec_t* hop = nullptr;
    fvec_t* out = nullptr;
    ~Aubio() {
        if (tempo) del_aubio_tempo(tempo);
        if (hop) del_fvec(hop);
        if (out) del_fvec(out);
    }
};

LiveBeatTracker::LiveBeatTracker(int sample_rate, size_t hop_frames)
    : aubio_(std::make_unique<Aubio>()), hop_frames_(std::max<size_t>(hop_frames, 1)) {
    const uint_t hop = static_cast<uint_t>(hop_frames_);
    aubio_->tempo =
        new_aubio_tempo("default", 2 * hop, hop, static_cast<uint_t>(std::max(sample_rate, 1)));
    aubio_->hop = new_fvec(hop);
    aubio_->out = new_fvec(1);
}

LiveBeatTracker::~LiveBeatTracker() = default;

bool LiveBeatTracker::process(const float* interleaved, size_t frames, size_t channels) {
    if (!aubio_->tempo || channels == 0) return false;
    // The newest hop, mixed to mono; a shorter frame leaves silence in front.
    const size_t have = std::min(frames, hop_frames_);
    const float* newest = interleaved + (frames - have) * channels;
    smpl_t* mono = aubio_->hop->data;
    std::fill(mono, mono + hop_frames_ - have, 0.0f);
    mix_to_mono(newest, have, channels, mono + hop_frames_ - have);
    aubio_tempo_do(aubio_->tempo, aubio_->hop, aubio_->out);
    const double bpm = aubio_tempo_get_bpm(aubio_->tempo);
    if (bpm > 0.0) tempo_ = bpm;
    // The output holds the beat's place within the hop, which is 0 for a beat at its start:
    // a new last beat is the sign.
    const uint_t last = aubio_tempo_get_last(aubio_->tempo);
    const bool beat = last != last_beat_;
    last_beat_ = last;
    return beat;
}

}  // namespace AudioAnalysis
