// SPDX-License-Identifier: GPL-3.0-or-later
// One analysed frame: its spectrum, its measures, the energy detector's beat and the tempo.

#include "audio/frame_analyzer.h"

#include "audio/frame_features.h"
#include "audio/simple_fft.h"

namespace AudioAnalysis {

// Each call depends on the state left by the one before, so frames must come in playback order.
// When a switch is off, that measure keeps the AudioFeatures default.
AudioFeatures FrameAnalyzer::analyze(const float* x, size_t n, int sample_rate, double position,
                                     const AnalysisParams& params,
                                     const BeatDetectionParams& beats) {
    AudioFeatures features;
    features.energy = root_mean_square(x, n);
    features.spectrum = magnitude_spectrum(x, n);
    const std::vector<double>& S = features.spectrum;
    features.spectral_centroid = spectral_centroid(S);
    if (params.enable_frequency_bands) features.bands = frequency_bands(S, sample_rate);
    if (params.enable_harmonic_analysis) features.harmonic_ratio = harmonic_ratio(S);
    features.dynamics = sample_range(x, n);
    features.zero_crossing_rate = zero_crossing_rate(x, n);
    features.spectral_rolloff = spectral_rolloff(S);
    // Compared against the spectrum saved at the end of the previous call. The first frame, or one
    // whose spectrum size changed, gets 0.
    features.onset_strength = onset_strength(S, previous_spectrum_);
    features.is_silence = is_silent(x, n);
    if (params.enable_mfcc) equal_width_log_bands(S, features.mfcc.data());
    features.beat_detected = beat_detector_.detect(features.energy, position, beats);
    // Read after detect, so a beat found in this frame already counts towards the tempo.
    features.tempo = tempo_.update(beat_detector_.beat_times(), beats);
    // Strength is only computed for a detected beat. Otherwise it is 0.
    features.beat_strength = features.beat_detected ? frame_beat_strength(features.energy) : 0.0;
    previous_spectrum_ = S;
    return features;
}

}  // namespace AudioAnalysis
