// SPDX-License-Identifier: GPL-3.0-or-later
// The gain stage: the automatic gain follows a loudness reference that rises at once with the
// input and sinks slowly, so it does not pump between beats, and moves towards its target
// quickly downwards (nothing clips) and gently upwards.

#include "audio/gain_stage.h"

#include <algorithm>
#include <cmath>

namespace AudioAnalysis {

namespace {

constexpr double kRiseSeconds = 0.4;               // time constant upwards: within 1 % after 2 s
constexpr double kFallSeconds = 0.04;              // downwards: within 1 % after 0.2 s
constexpr double kReferenceSinkDbPerSecond = 3.0;  // a quieter passage is lifted over seconds
constexpr double kCeiling = 0.98;                  // largest sample the analysis sees
constexpr double kQuietest = 1e-10;                // stands for digital silence in dB

double decibels(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, kQuietest));
}

double amplitudeOf(double db) {
    return std::pow(10.0, db / 20.0);
}

// Moves `value` towards `target` as a first-order lag with this time constant.
double approach(double value, double target, double seconds, double time_constant) {
    return target + (value - target) * std::exp(-seconds / time_constant);
}

}  // namespace

void GainStage::configure(const GainSettings& settings) {
    current = settings;
    reference_db = NO_REFERENCE_DB;
    smoothed_gain_db = 0.0;
    last_input_level.store(0.0, std::memory_order_relaxed);
    last_gain_db.store(settings.mode == GainMode::FIXED ? settings.fixed_db : 0.0,
                       std::memory_order_relaxed);
}

const float* GainStage::apply(const float* samples, size_t count, double frame_seconds) {
    if (current.mode == GainMode::OFF || count == 0) return samples;
    double squares = 0.0, peak = 0.0;
    for (size_t i = 0; i < count; ++i) {
        squares += static_cast<double>(samples[i]) * samples[i];
        peak = std::max(peak, static_cast<double>(std::fabs(samples[i])));
    }
    const double level = std::sqrt(squares / static_cast<double>(count));
    const double gain = current.mode == GainMode::FIXED
                            ? current.fixed_db
                            : automatic_gain_db(decibels(level), peak, frame_seconds);
    last_input_level.store(level, std::memory_order_relaxed);
    last_gain_db.store(gain, std::memory_order_relaxed);
    const float factor = static_cast<float>(amplitudeOf(gain));
    scaled.resize(count);
    for (size_t i = 0; i < count; ++i) scaled[i] = samples[i] * factor;
    return scaled.data();
}

double GainStage::automatic_gain_db(double level_db, double peak, double frame_seconds) {
    reference_db -= kReferenceSinkDbPerSecond * frame_seconds;
    // Frames under the floor say nothing about the music's level and leave the gain alone.
    if (level_db < NOISE_FLOOR_DB) return std::min(smoothed_gain_db, 0.0);
    reference_db = std::max(reference_db, level_db);
    const double target = std::clamp(TARGET_DB - reference_db, MIN_GAIN_DB, MAX_GAIN_DB);
    smoothed_gain_db = approach(smoothed_gain_db, target, frame_seconds,
                                target < smoothed_gain_db ? kFallSeconds : kRiseSeconds);
    // A sudden peak is brought under the ceiling in this very frame.
    smoothed_gain_db = std::min(smoothed_gain_db, decibels(kCeiling / std::max(peak, kQuietest)));
    return smoothed_gain_db;
}

}  // namespace AudioAnalysis
