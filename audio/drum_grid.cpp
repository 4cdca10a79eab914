// SPDX-License-Identifier: GPL-3.0-or-later
// Kick and snare onsets per hop, and the half-beat and pace checks on the tracker's beats.

#include "audio/drum_grid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace AudioAnalysis {

namespace {

constexpr double kLowTopHz = 300.0;      // kick bodies lie below
constexpr double kMidTopHz = 3000.0;     // a snare's noise lies between these; hats above, and
constexpr double kMidBottomHz = 1000.0;  // far enough above a kick's sweep to leave it out
constexpr size_t kOnsetHops = 512;       // onsets kept (6 s at 512-frame hops): beats reach back
constexpr size_t kHistoryBeats = 8;      // beats the checks look at: two bars since the last change
// How much more the half-beats' drums must hold than the beats' before the grid moves.
constexpr double kPhaseMargin = 1.15;
// A doubled pace: below this tracker tempo; all but one of the stronger half's beats this
// share of its upper quartile, and the other half's mean this share of the stronger's.
constexpr double kDoubleBelowBpm = 100.0;
constexpr double kDrumEveryBeat = 0.4;
constexpr double kAllButOne = 0.1;  // the quantile of the second-weakest of eight
constexpr double kDrumsBetween = 0.4;
constexpr double kUndoubleAboveBpm = 110.0;
constexpr double kSameTempo = 0.04;  // tempos this close share a history
// A rise this share of the band's strongest is a hit: in the low band a snare's body is far
// weaker than a kick's; above, a kick's attack is as strong as a snare's noise.
constexpr double kLowHitShare = 0.15;
constexpr double kMidHitShare = 0.8;
constexpr double kMidFloor = 0.5;      // and nothing below this share
constexpr double kPeakHalfLife = 3.0;  // seconds in which a band's strongest rise fades to half

float lowPassStep(double hz, int sample_rate) {
    return static_cast<float>(1.0 - std::exp(-2.0 * M_PI * hz / sample_rate));
}

double quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * (values.size() - 1) + 0.5)];
}

double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

// Whether the grid at twice the pace is the one the drums keep: a drum on nearly every beat
// of the stronger half (beats or half-beats), and on a good share of the other's.
bool drumsOnHalfBeats(const std::vector<double>& on, const std::vector<double>& off) {
    const bool onStronger = mean(on) >= mean(off);
    const std::vector<double>& strong = onStronger ? on : off;
    const std::vector<double>& weak = onStronger ? off : on;
    return quantile(strong, kAllButOne) > kDrumEveryBeat * quantile(strong, 0.75) &&
           mean(weak) > kDrumsBetween * mean(strong);
}

}  // namespace

DrumGrid::DrumGrid(int sample_rate, size_t hop_frames)
    : hop_frames_(hop_frames),
      hops_per_second_(static_cast<double>(sample_rate) / hop_frames),
      low_coefficient_(lowPassStep(kLowTopHz, sample_rate)),
      mid_coefficient_(lowPassStep(kMidTopHz, sample_rate)),
      bass_coefficient_(lowPassStep(kMidBottomHz, sample_rate)),
      peak_decay_(std::pow(0.5, hop_frames / (kPeakHalfLife * sample_rate))),
      onsets_(kOnsetHops, 0.0f) {}

void DrumGrid::reset() {
    low_[0] = low_[1] = mid_[0] = mid_[1] = 0.0f;
    std::fill(std::begin(bass_), std::end(bass_), 0.0f);
    low_level_ = mid_level_ = low_peak_ = mid_peak_ = 0.0;
    std::fill(onsets_.begin(), onsets_.end(), 0.0f);
    hops_ = 0;
    previous_beat_ = -1.0;
    judged_bpm_ = 0.0;
    history_.clear();
    shifted_ = doubled_ = false;
}

void DrumGrid::add_hop(const float* mono) {
    double low = 0.0, mid = 0.0;
    for (size_t i = 0; i < hop_frames_; ++i) {
        low_[0] += low_coefficient_ * (mono[i] - low_[0]);
        low_[1] += low_coefficient_ * (low_[0] - low_[1]);
        mid_[0] += mid_coefficient_ * (mono[i] - mid_[0]);
        mid_[1] += mid_coefficient_ * (mid_[0] - mid_[1]);
        // Four high-pass poles leave the snare's noise above 1 kHz and hardly any kick.
        float snare = mid_[1];
        for (float& pole : bass_) {
            pole += bass_coefficient_ * (snare - pole);
            snare -= pole;
        }
        low += static_cast<double>(low_[1]) * low_[1];
        mid += static_cast<double>(snare) * snare;
    }
    low = std::sqrt(low / hop_frames_);
    mid = std::sqrt(mid / hop_frames_);
    const double lowRise = std::max(0.0, low - low_level_);
    const double midRise = std::max(0.0, mid - mid_level_);
    low_level_ = low;
    mid_level_ = mid;
    // Each band's rises against its recent strongest. A hit counts once whichever band hears
    // it: a kick's attack reaches the snare band too, and a kick outweighs a snare's body in
    // the low one. Hats leave the snare band less than a snare does.
    low_peak_ = std::max(lowRise, low_peak_ * peak_decay_);
    mid_peak_ = std::max(midRise, mid_peak_ * peak_decay_);
    const double kick = low_peak_ > 0.0 ? std::min(1.0, lowRise / (kLowHitShare * low_peak_)) : 0.0;
    const double snare =
        mid_peak_ > 0.0
            ? std::clamp((midRise / mid_peak_ - kMidFloor) / (kMidHitShare - kMidFloor), 0.0, 1.0)
            : 0.0;
    const double onset = std::max(kick, snare);
    onsets_[hops_ % onsets_.size()] = static_cast<float>(onset);
    ++hops_;
}

// The strongest onset within a hop or two of `hop`: a hit's rise spreads over two hops.
double DrumGrid::onset_near(double hop) const {
    const long centre = std::lround(hop);
    double peak = 0.0;
    for (long h = centre - 1; h <= centre + 2; ++h) {
        if (h < 0 || h >= static_cast<long>(hops_) || hops_ - h > onsets_.size()) continue;
        peak = std::max<double>(peak, onsets_[static_cast<size_t>(h) % onsets_.size()]);
    }
    return peak;
}

std::vector<double> DrumGrid::on_beat(double beat_hop, double bpm) {
    const double period = 60.0 / bpm * hops_per_second_;
    // The beat before this one and the half-beat before that lie in hops already heard.
    // A new tempo starts the count again.
    if (std::fabs(bpm - judged_bpm_) > kSameTempo * bpm) history_.clear();
    judged_bpm_ = bpm;
    if (previous_beat_ >= 0.0) {
        const double beat = previous_beat_ + (shifted_ ? 0.5 * period : 0.0);
        history_.emplace_back(onset_near(beat), onset_near(beat - 0.5 * period));
        if (history_.size() > kHistoryBeats) history_.pop_front();
        judge(bpm);
    }
    previous_beat_ = beat_hop;
    const double beat = beat_hop + (shifted_ ? 0.5 * period : 0.0);
    if (doubled_) return {beat, beat + 0.5 * period};
    return {beat};
}

void DrumGrid::judge(double bpm) {
    if (history_.size() < kHistoryBeats) return;
    std::vector<double> on, off;
    for (const auto& [beat, half] : history_) on.push_back(beat), off.push_back(half);
    const bool drumsBetween = drumsOnHalfBeats(on, off);
    if (doubled_) {
        if (bpm > kUndoubleAboveBpm || !drumsBetween) {
            doubled_ = false;
            history_.clear();
        }
        return;
    }
    double onSum = 0.0, offSum = 0.0;
    for (size_t i = 0; i < on.size(); ++i) onSum += on[i], offSum += off[i];
    // Drums on nearly every half-beat make them beats whichever half holds more.
    if (bpm < kDoubleBelowBpm && drumsBetween) {
        doubled_ = true;
        history_.clear();
    } else if (offSum > kPhaseMargin * onSum) {
        shifted_ = !shifted_;
        history_.clear();
    }
}

}  // namespace AudioAnalysis
