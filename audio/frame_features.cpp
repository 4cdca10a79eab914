// SPDX-License-Identifier: GPL-3.0-or-later
// The measures of one analysed frame, from its samples and its magnitude spectrum.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/frame_features.h"

namespace AudioAnalysis {

namespace {

// RMS below which is_silent calls a frame silent.
constexpr double kSilenceRms = 0.01;
constexpr double kRolloffShare = 0.85;  // of the whole magnitude, for the rolloff
constexpr int kHarmonics = 5;
// A harmonic at bin 30 takes in bins 28 to 32.
constexpr long kHarmonicReach = 2;  // bins either side of a harmonic that count to it

double sumOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum;
}

}  // namespace

// Squares formed in single precision, summed in double.
double root_mean_square(const float* x, size_t n) {
    // Each square is formed in float and only then widened. Callers must pass n > 0, since the sum
    // is divided by n.
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i] * x[i]);
    return std::sqrt(sum / static_cast<double>(n));
}

double spectral_centroid(const std::vector<double>& S) {
    double weighted = 0.0, total = 0.0;
    for (size_t k = 0; k < S.size(); ++k) {
        weighted += static_cast<double>(k) * S[k];
        total += S[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

FrequencyBands frequency_bands(const std::vector<double>& S, int rate) {
    FrequencyBands bands;
    if (S.empty()) return bands;
    // Example: at 44100 Hz with 1024 bins, each bin is about 21.5 Hz wide. Bin 0 (0 Hz) falls
    // under 20 Hz and is skipped, and bin 1 goes to bass. When anything was summed, the five
    // shares are normalised to add up to 1.
    const double bin_width = static_cast<double>(rate) / (2.0 * static_cast<double>(S.size()));
    for (size_t k = 0; k < S.size(); ++k) {
        const double f = static_cast<double>(k) * bin_width;
        if (f < 20.0) continue;
        if (f < 250.0) {
            bands.bass += S[k];
        } else if (f < 500.0) {
            bands.low_mid += S[k];
        } else if (f < 2000.0) {
            bands.mid += S[k];
        } else if (f < 4000.0) {
            bands.high_mid += S[k];
        } else {
            bands.treble += S[k];
        }
    }
    const double total = bands.bass + bands.low_mid + bands.mid + bands.high_mid + bands.treble;
    if (total > 0.0) {
        for (double* band :
             {&bands.bass, &bands.low_mid, &bands.mid, &bands.high_mid, &bands.treble}) {
            *band /= total;
        }
    }
    return bands;
}

double harmonic_ratio(const std::vector<double>& S) {
    const long m = static_cast<long>(S.size());
    if (m <= 9) return 0.0;
    // The peak search leaves out bin 0 and the last bin. The break counts each bin once, even
    // where harmonic windows overlap. Example: with peak 10 and 64 bins, bins 8 to 12, 18 to 22,
    // up to 48 to 52 count as harmonic.
    long peak = 1;
    for (long k = 2; k <= m - 2; ++k) {
        if (S[k] > S[peak]) peak = k;
    }
    double total = 0.0, harmonic = 0.0;
    for (long k = 1; k < m; ++k) {
        total += S[k];
        for (long h = 1; h <= kHarmonics; ++h) {
            if (h * peak < m && std::labs(k - h * peak) <= kHarmonicReach) {
                harmonic += S[k];
                break;
            }
        }
    }
    return total > 0.0 ? harmonic / total : 0.0;
}

double sample_range(const float* x, size_t n) {
    if (n == 0) return 0.0;
    const auto [lowest, highest] = std::minmax_element(x, x + n);
    return static_cast<double>(*highest - *lowest);
}

double zero_crossing_rate(const float* x, size_t n) {
    if (n <= 1) return 0.0;
    size_t crossings = 0;
    for (size_t i = 1; i < n; ++i) {
        // Zero counts as positive, and the crossings are divided by n rather than n - 1. An
        // alternating 4-sample frame gives 3 / 4 = 0.75.
        if ((x[i - 1] >= 0.0f) != (x[i] >= 0.0f)) ++crossings;
    }
    return static_cast<double>(crossings) / static_cast<double>(n);
}

double spectral_rolloff(const std::vector<double>& S) {
    const double total = sumOf(S);
    if (S.empty() || total == 0.0) return 0.0;
    const double target = kRolloffShare * total;
    double running = 0.0;
    for (size_t k = 0; k < S.size(); ++k) {
        running += S[k];
        // Returns a fraction of the spectrum's length, not a frequency. With 100 bins, reaching 85
        // % at bin 30 gives 0.30.
        if (running >= target) return static_cast<double>(k) / static_cast<double>(S.size());
    }
    return 1.0;
}

void equal_width_log_bands(const std::vector<double>& S, double* out) {
    const size_t m = S.size();
    for (size_t i = 0; i < kLogBands; ++i) {
        out[i] = 0.0;
        // Integer division spreads the bins over the slices. When there are fewer bins than
        // slices, some slices are empty and stay 0.
        const size_t lo = i * m / kLogBands;
        const size_t hi = std::min((i + 1) * m / kLogBands, m);
        double sum = 0.0;
        for (size_t k = lo; k < hi; ++k) sum += S[k];
        if (lo < hi && sum > 0.0) out[i] = std::log(sum + 1.0);
    }
}

double onset_strength(const std::vector<double>& S, const std::vector<double>& previous) {
    // Also returns 0 for the first frame, whose previous spectrum is empty.
    if (S.size() != previous.size() || S.empty()) return 0.0;
    double rise = 0.0;
    for (size_t k = 0; k < S.size(); ++k) rise += std::max(S[k] - previous[k], 0.0);
    return rise / static_cast<double>(S.size());
}

bool is_silent(const float* x, size_t n) {
    // n == 0 is tested first, so root_mean_square is never called without samples.
    return n == 0 || root_mean_square(x, n) < kSilenceRms;
}

}  // namespace AudioAnalysis
