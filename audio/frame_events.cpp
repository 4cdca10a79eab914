// SPDX-License-Identifier: GPL-3.0-or-later
// The specific events of one analysed frame: its beat, its peaks, its changes.

#include "audio/frame_events.h"

#include <cmath>
#include <utility>

namespace AudioAnalysis {

namespace {

// Fixed here, unlike the energy, spectral and dynamics thresholds, which come from params.
constexpr double kHarmonicChangeThreshold = 0.2;
constexpr double kOnsetThreshold = 0.1;

}  // namespace

std::vector<AudioEvent> FrameEvents::events_for(const AudioFeatures& f, double timestamp,
                                                const AnalysisParams& params) {
    std::vector<AudioEvent> events;
    // Each event gets its own copy of the frame's features and the given metadata.
    auto raise = [&](AudioEventType type, double intensity,
                     std::map<std::string, double> metadata) {
        AudioEvent& event = events.emplace_back();
        event.type = type;
        event.timestamp = timestamp;
        event.intensity = intensity;
        event.features = f;
        event.metadata = std::move(metadata);
    };
    if (f.beat_detected) raise(BEAT, f.beat_strength, {{"beat_strength", f.beat_strength}});
    if (f.energy > params.energy_threshold) {
        raise(ENERGY_PEAK, f.energy, {{"energy_level", f.energy}});
    }
    // Only bass, mid and treble count; low_mid and high_mid are left out. Example: bass 0.5 to
    // 0.3, mid 0.2 to 0.3, treble unchanged gives 0.2 + 0.1 + 0 = 0.3. That raises SPECTRAL_CHANGE
    // when the threshold is below 0.3. The metadata keeps the signed changes and the intensity
    // keeps their absolute sum.
    const double bass_change = f.bands.bass - previous_bands_.bass;
    const double mid_change = f.bands.mid - previous_bands_.mid;
    const double treble_change = f.bands.treble - previous_bands_.treble;
    const double spectral_change =
        std::fabs(bass_change) + std::fabs(mid_change) + std::fabs(treble_change);
    if (spectral_change > params.spectral_change_threshold) {
        raise(SPECTRAL_CHANGE, spectral_change,
              {{"bass_change", bass_change},
               {"mid_change", mid_change},
               {"treble_change", treble_change}});
    }
    const double harmonic_change = f.harmonic_ratio - previous_harmonic_ratio_;
    if (std::fabs(harmonic_change) > kHarmonicChangeThreshold) {
        // Raised in either direction. The intensity is the size of the change and the metadata
        // keeps its sign.
        raise(HARMONIC_CHANGE, std::fabs(harmonic_change),
              {{"harmonic_ratio", f.harmonic_ratio}, {"harmonic_change", harmonic_change}});
    }
    const double dynamics_change = f.dynamics - previous_dynamics_;
    if (std::fabs(dynamics_change) > params.dynamics_threshold) {
        raise(DYNAMICS_CHANGE, std::fabs(dynamics_change),
              {{"dynamics", f.dynamics}, {"dynamics_change", dynamics_change}});
    }
    if (f.onset_strength > kOnsetThreshold) {
        raise(ONSET, f.onset_strength, {{"onset_strength", f.onset_strength}});
    }
    // The quieter the frame, the stronger the event. An energy of 0.004 gives 0.996.
    if (f.is_silence) raise(SILENCE, 1.0 - f.energy, {});
    // Updated unconditionally, so each frame is compared only with the one directly before it.
    previous_bands_ = f.bands;
    previous_harmonic_ratio_ = f.harmonic_ratio;
    previous_dynamics_ = f.dynamics;
    return events;
}

}  // namespace AudioAnalysis
