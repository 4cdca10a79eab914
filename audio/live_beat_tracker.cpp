// SPDX-License-Identifier: GPL-3.0-or-later
// The causal beat tracker, on aubio's tempo object, and the predictor its beats feed.

#include "audio/live_beat_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

#include "audio/energy_beat_detector.h"
#include "audio/mono_mix.h"

namespace AudioAnalysis {

namespace {

// Aubio places a beat at the start of the hop whose analysis window first holds the hit, which
// is about a hop before the hit itself (measured on drum patterns with live_beat_bench).
constexpr double kAubioBeatLeadHops = 1.0;

}  // namespace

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
    : sample_rate_(std::max(sample_rate, 1)),
      hop_frames_(std::max<size_t>(hop_frames, 1)),
      drum_grid_(sample_rate_, hop_frames_) {
    restart(0.0);
}

LiveBeatTracker::~LiveBeatTracker() = default;

void LiveBeatTracker::restart(double stream_seconds) {
    auto fresh = std::make_unique<Aubio>();
    const uint_t hop = static_cast<uint_t>(hop_frames_);
    fresh->tempo = new_aubio_tempo("default", 2 * hop, hop, static_cast<uint_t>(sample_rate_));
    fresh->hop = new_fvec(hop);
    fresh->out = new_fvec(1);
    aubio_ = std::move(fresh);
    tempo_ = 0.0;
    last_beat_ = 0;
    hops_ = 0;
    hop_levels_.fill(0.0);
    drum_grid_.reset();
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    origin_ = stream_seconds;
    predictor_.reset();
}

double LiveBeatTracker::analysed_until() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return origin_ + static_cast<double>(hops_ * hop_frames_) / sample_rate_;
}

bool LiveBeatTracker::process(const float* interleaved, size_t frames, size_t channels) {
    if (!aubio_->tempo || channels == 0) return false;
    // The newest hop, mixed to mono; a shorter frame leaves silence in front.
    const size_t have = std::min(frames, hop_frames_);
    const float* newest = interleaved + (frames - have) * channels;
    smpl_t* mono = aubio_->hop->data;
    std::fill(mono, mono + hop_frames_ - have, 0.0f);
    mix_to_mono(newest, have, channels, mono + hop_frames_ - have);
    double power = 0.0;
    for (size_t i = 0; i < hop_frames_; ++i) power += static_cast<double>(mono[i]) * mono[i];
    hop_levels_[hops_ % hop_levels_.size()] = std::sqrt(power / hop_frames_);
    aubio_tempo_do(aubio_->tempo, aubio_->hop, aubio_->out);
    drum_grid_.add_hop(mono);
    const double bpm = aubio_tempo_get_bpm(aubio_->tempo);
    if (bpm > 0.0) tempo_ = bpm * (drum_grid_.doubled() ? 2.0 : 1.0);
    // The output holds the beat's place within the hop, which is 0 for a beat at its start:
    // a new last beat is the sign.
    const uint_t last = aubio_tempo_get_last(aubio_->tempo);
    const bool beat = last != last_beat_;
    last_beat_ = last;
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    ++hops_;
    if (beat) {
        beat_strength_ =
            frame_beat_strength(*std::max_element(hop_levels_.begin(), hop_levels_.end()));
        const double placed = static_cast<double>(last) + kAubioBeatLeadHops * hop_frames_;
        report_beat(placed / hop_frames_, bpm);
    }
    return beat;
}

// Predictor mutex held: the tracker's beat at `beat_hop` (hops since the restart) through the
// drum check, which may move or double the beats the predictor has.
void LiveBeatTracker::report_beat(double beat_hop, double bpm) {
    const double hop_seconds = static_cast<double>(hop_frames_) / sample_rate_;
    if (bpm <= 0.0) {
        predictor_.detect(origin_ + beat_hop * hop_seconds);
        return;
    }
    const bool wasShifted = drum_grid_.shifted(), wasDoubled = drum_grid_.doubled();
    const std::vector<double> beats = drum_grid_.on_beat(beat_hop, bpm);
    if (drum_grid_.shifted() != wasShifted) {
        predictor_.shift((drum_grid_.shifted() ? 30.0 : -30.0) / bpm);
    }
    if (drum_grid_.doubled() && !wasDoubled) predictor_.double_pace(30.0 / bpm);
    if (!drum_grid_.doubled() && wasDoubled) predictor_.unlock();
    for (double beat : beats) predictor_.detect(origin_ + beat * hop_seconds);
}

std::vector<double> LiveBeatTracker::take_due(double heard) {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return predictor_.due(heard);
}

double LiveBeatTracker::beat_strength() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return beat_strength_;
}

bool LiveBeatTracker::predicting() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return predictor_.locked();
}

}  // namespace AudioAnalysis
