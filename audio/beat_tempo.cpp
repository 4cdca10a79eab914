// SPDX-License-Identifier: GPL-3.0-or-later
// Beats as energy jumps over a short moving average; tempo as the median beat spacing.

#include <algorithm>

#include "audio/mp3_player.h"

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

bool MP3Player::detect_beat(double energy) {
    appendBounded(energy_history, energy);
    if (energy_history.size() < kAverageLength) return false;
    double sum = 0.0;
    for (size_t i = energy_history.size() - kAverageLength; i < energy_history.size(); ++i) {
        sum += energy_history[i];
    }
    const double average = sum / static_cast<double>(kAverageLength);
    if (!(energy > average * (1.0 + beat_params.threshold))) return false;

    // One kick spans several frames; only the first counts. A jump backwards (loop-back,
    // seek) starts a new spacing.
    const double position = current_position;
    const double min_spacing = 60.0 / beat_params.max_bpm;
    if (!beat_times.empty() && position >= beat_times.back() &&
        position - beat_times.back() < min_spacing) {
        return false;
    }
    appendBounded(beat_times, position);
    return true;
}

double MP3Player::calculate_tempo() {
    if (beat_times.size() <= 3) return current_tempo;
    std::vector<double> intervals;
    intervals.reserve(beat_times.size() - 1);
    for (size_t i = 1; i < beat_times.size(); ++i) {
        intervals.push_back(beat_times[i] - beat_times[i - 1]);
    }
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    double candidate = 60.0 / median;  // +inf for a zero median, clamped below
    candidate = std::min(beat_params.max_bpm, std::max(beat_params.min_bpm, candidate));
    current_tempo = kTempoKeep * current_tempo + kTempoTake * candidate;
    return current_tempo;
}

}  // namespace AudioAnalysis
