// SPDX-License-Identifier: GPL-3.0-or-later
// Beats as energy jumps over a short moving average; tempo as the median beat spacing.

#include "audio/energy_beat_detector.h"

#include <algorithm>

namespace AudioAnalysis {

namespace {

constexpr size_t kHistoryLength = 20;  // energies and beat times kept
constexpr size_t kAverageLength = 5;   // frames in the moving average, the new one included
constexpr double kTempoKeep = 0.8;     // share of the old estimate
constexpr double kTempoTake = 0.2;     // share of the new candidate

void appendBounded(std::vector<double>& values, double value) {
    values.push_back(value);
    if (values.size() > kHistoryLength) values.erase(values.begin());
}

}  // namespace

double frame_beat_strength(double energy) {
    return std::min(2.0 * energy, 1.0);
}

bool EnergyBeatDetector::detect(double energy, double position, const BeatDetectionParams& params) {
    appendBounded(energies_, energy);
    if (energies_.size() < kAverageLength) return false;
    double sum = 0.0;
    for (size_t i = energies_.size() - kAverageLength; i < energies_.size(); ++i) {
        sum += energies_[i];
    }
    const double average = sum / static_cast<double>(kAverageLength);
    if (!(energy > average * (1.0 + params.threshold))) return false;

    // One kick spans several frames; only the first counts. A jump backwards (loop-back,
    // seek) starts a new spacing.
    const double min_spacing = 60.0 / params.max_bpm;
    if (!beat_times_.empty() && position >= beat_times_.back() &&
        position - beat_times_.back() < min_spacing) {
        return false;
    }
    appendBounded(beat_times_, position);
    return true;
}

double BeatSpacingTempo::update(const std::vector<double>& beat_times,
                                const BeatDetectionParams& params) {
    if (beat_times.size() <= 3) return bpm_;
    std::vector<double> intervals;
    intervals.reserve(beat_times.size() - 1);
    for (size_t i = 1; i < beat_times.size(); ++i) {
        intervals.push_back(beat_times[i] - beat_times[i - 1]);
    }
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    double candidate = 60.0 / median;  // +inf for a zero median, clamped below
    candidate = std::min(params.max_bpm, std::max(params.min_bpm, candidate));
    bpm_ = kTempoKeep * bpm_ + kTempoTake * candidate;
    return bpm_;
}

}  // namespace AudioAnalysis
