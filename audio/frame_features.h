// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the engine only: the measures of one analysed frame, each from the frame's samples
// or from its magnitude spectrum (magnitude_spectrum in simple_fft.h). Pure functions.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

// ---- From the samples -------------------------------------------------------------------
double root_mean_square(const float* x, size_t n);    // n > 0
double sample_range(const float* x, size_t n);        // largest minus smallest sample
double zero_crossing_rate(const float* x, size_t n);  // sign changes per sample
bool is_silent(const float* x, size_t n);             // RMS below 0.01, or no samples

// ---- From the magnitude spectrum S (bin k at k * rate / (2 * S.size()) Hz) ----------------
double spectral_centroid(const std::vector<double>& S);  // magnitude-weighted mean bin index
FrequencyBands frequency_bands(const std::vector<double>& S, int sample_rate);
// Share of the magnitude (bin 0 left out) within two bins of the first five multiples of the
// strongest inner bin; 0 for nine bins or fewer.
double harmonic_ratio(const std::vector<double>& S);
double spectral_rolloff(const std::vector<double>& S);  // see AudioFeatures::spectral_rolloff
// log(sum + 1) of each of kLogBands equal-width slices of the spectrum, 0 for a silent slice:
// what AudioFeatures::mfcc holds. No mel scale and no cosine transform.
void equal_width_log_bands(const std::vector<double>& S, double* out);
// Mean positive rise per bin against the previous frame's spectrum; 0 when the sizes differ.
double onset_strength(const std::vector<double>& S, const std::vector<double>& previous);

}  // namespace AudioAnalysis
