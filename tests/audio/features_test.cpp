// SPDX-License-Identifier: GPL-3.0-or-later
// Feature calculators on synthesized frames and hand-made spectra.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "audio/frame_analyzer.h"
#include "audio/frame_features.h"

using AudioAnalysis::AnalysisParams;
using AudioAnalysis::AudioFeatures;
using AudioAnalysis::FrameAnalyzer;
using AudioAnalysis::FrequencyBands;

namespace {

// Sample rate of every synthesized frame; with 1024 samples a bin spans 44100 / 1024 ≈ 43.07 Hz.
constexpr int kRate = 44100;

// Samples a sine at kRate starting from phase zero; the default 1024 samples give the 512-bin
// spectrum the feature tests expect.
std::vector<float> sine(double hz, double amplitude = 0.5, size_t n = 1024) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / kRate));
    return x;
}

// Builds an m-bin spectrum holding a single 1.0 at bin, so a calculator's answer can be read off
// one position; bin must be below m.
std::vector<double> spikeAt(size_t bin, size_t m = 512) {
    std::vector<double> S(m, 0.0);
    S[bin] = 1.0;
    return S;
}

// Adds the five band shares; the tests below expect 1 when any energy lies at or above 20 Hz and 0
// when none does.
double bandSum(const FrequencyBands& b) {
    return b.bass + b.low_mid + b.mid + b.high_mid + b.treble;
}

// Runs one frame at kRate and time 0.0, passing params.beat_detection as the beat flag so the
// switch lives in params alone.
AudioFeatures analyze(FrameAnalyzer& analyzer, const std::vector<float>& x,
                      const AnalysisParams& params = {}) {
    return analyzer.analyze(x.data(), x.size(), kRate, 0.0, params, params.beat_detection);
}

// A new analyzer per frame means no earlier spectrum feeds the onset strength.
AudioFeatures analyzeFresh(const std::vector<float>& x, const AnalysisParams& params = {}) {
    FrameAnalyzer analyzer;
    return analyze(analyzer, x, params);
}

// Every band written, none left at the -1 it starts from.
std::vector<double> logBands(const std::vector<double>& S) {
    std::vector<double> out(AudioAnalysis::kLogBands, -1.0);
    AudioAnalysis::equal_width_log_bands(S, out.data());
    return out;
}

// Thin wrappers so the time-domain tests can pass brace lists.
double range(const std::vector<float>& x) {
    return AudioAnalysis::sample_range(x.data(), x.size());
}
double crossings(const std::vector<float>& x) {
    return AudioAnalysis::zero_crossing_rate(x.data(), x.size());
}
bool silent(const std::vector<float>& x) {
    return AudioAnalysis::is_silent(x.data(), x.size());
}

}  // namespace

// Zero input must give zeros rather than divisions by zero, and still a full 512-bin spectrum.
TEST(Features, SilentFrameIsAllZeroAndSilence) {
    const AudioFeatures f = analyzeFresh(std::vector<float>(1024, 0.0f));
    EXPECT_EQ(f.energy, 0.0);
    ASSERT_EQ(f.spectrum.size(), 512u);
    EXPECT_EQ(std::accumulate(f.spectrum.begin(), f.spectrum.end(), 0.0), 0.0);
    EXPECT_EQ(f.spectral_centroid, 0.0);
    EXPECT_EQ(bandSum(f.bands), 0.0);
    EXPECT_EQ(f.harmonic_ratio, 0.0);
    EXPECT_EQ(f.dynamics, 0.0);
    EXPECT_EQ(f.zero_crossing_rate, 0.0);
    EXPECT_EQ(f.spectral_rolloff, 0.0);
    for (double v : f.mfcc) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(f.onset_strength, 0.0);
    EXPECT_TRUE(f.is_silence);
    EXPECT_FALSE(f.beat_detected);
    EXPECT_EQ(f.beat_strength, 0.0);
}

TEST(Features, DcAndAlternatingFrames) {
    const AudioFeatures dc = analyzeFresh(std::vector<float>(1024, 0.5f));
    EXPECT_DOUBLE_EQ(dc.energy, 0.5);
    EXPECT_EQ(dc.spectral_centroid, 0.0);
    EXPECT_EQ(bandSum(dc.bands), 0.0);  // bin 0 is below 20 Hz
    EXPECT_EQ(dc.dynamics, 0.0);
    EXPECT_EQ(dc.zero_crossing_rate, 0.0);
    // Bin 0 holds 1024 × 0.5 = 512 and is the only nonzero bin, so the first log band is log(512 +
    // 1).
    EXPECT_NEAR(dc.mfcc[0], std::log(513.0), 1e-9);
    EXPECT_FALSE(dc.is_silence);

    std::vector<float> alternating(1024);
    // Alternating ±0.25 crosses zero between each of the 1023 neighbouring pairs, and the rate
    // divides by 1024 samples; the range 0.25 − (−0.25) gives dynamics 0.5.
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -0.25f : 0.25f;
    const AudioFeatures alt = analyzeFresh(alternating);
    EXPECT_DOUBLE_EQ(alt.zero_crossing_rate, 1023.0 / 1024.0);
    EXPECT_DOUBLE_EQ(alt.dynamics, 0.5);
    EXPECT_DOUBLE_EQ(alt.energy, 0.25);
}

TEST(Features, ImpulseGivesAFlatSpectrum) {
    std::vector<float> impulse(1024, 0.0f);
    impulse[0] = 1.0f;
    const AudioFeatures f = analyzeFresh(impulse);
    // A unit impulse has magnitude 1 in all 512 bins, so the centroid is the mean index (0 + 511)
    // / 2 = 255.5.
    EXPECT_DOUBLE_EQ(f.spectral_centroid, 255.5);
    EXPECT_DOUBLE_EQ(f.spectral_rolloff, 435.0 / 512.0);  // 436 of 512 bins reach 85 %
    // At 43.07 Hz a bin, bass holds bins 1..5 (up to 215 Hz) and treble starts at bin 93 (4005
    // Hz), leaving 419 bins; both shares divide by the 511 bins at or above 20 Hz.
    EXPECT_NEAR(f.bands.bass, 5.0 / 511.0, 1e-12);
    EXPECT_NEAR(f.bands.treble, 419.0 / 511.0, 1e-12);
    EXPECT_NEAR(f.harmonic_ratio, 7.0 / 511.0, 1e-12);  // bins 1..7 lie near peak 1's harmonics
    EXPECT_NEAR(f.mfcc[0], std::log(40.0), 1e-9);       // bins 0..38
    EXPECT_TRUE(f.is_silence == false);
}

TEST(Features, SineLandsInItsBand) {
    struct Case {
        double hz;
        // A pointer to member lets one loop read whichever band a case names.
        double FrequencyBands::*band;
    };
    for (Case c : {Case{110, &FrequencyBands::bass},
                   {350, &FrequencyBands::low_mid},
                   {1000, &FrequencyBands::mid},
                   {3000, &FrequencyBands::high_mid},
                   {9000, &FrequencyBands::treble}}) {
        // Each case asserts the shares sum to 1 and the named band outweighs each of the other
        // four.
        const FrequencyBands b = analyzeFresh(sine(c.hz)).bands;
        EXPECT_NEAR(bandSum(b), 1.0, 1e-12) << c.hz;
        for (double FrequencyBands::*other :
             {&FrequencyBands::bass, &FrequencyBands::low_mid, &FrequencyBands::mid,
              &FrequencyBands::high_mid, &FrequencyBands::treble}) {
            if (other != c.band) {
                EXPECT_GT(b.*(c.band), b.*other) << c.hz;
            }
        }
    }
}

TEST(Features, BandBordersAreHalfOpen) {
    // 10 Hz per bin: 10240 Hz over a 1024-point transform.
    struct Case {
        size_t bin;
        double FrequencyBands::*band;  // null: ignored, all bands 0
    };
    // With 10 Hz bins the borders fall at 20, 250, 500, 2000 and 4000 Hz; a border bin belongs to
    // the band above it, and bins 0 and 1 (0 and 10 Hz) fall below the lowest.
    for (Case c : {Case{0, nullptr},
                   {1, nullptr},
                   {2, &FrequencyBands::bass},
                   {24, &FrequencyBands::bass},
                   {25, &FrequencyBands::low_mid},
                   {49, &FrequencyBands::low_mid},
                   {50, &FrequencyBands::mid},
                   {199, &FrequencyBands::mid},
                   {200, &FrequencyBands::high_mid},
                   {399, &FrequencyBands::high_mid},
                   {400, &FrequencyBands::treble},
                   {511, &FrequencyBands::treble}}) {
        const FrequencyBands b = AudioAnalysis::frequency_bands(spikeAt(c.bin), 10240);
        EXPECT_EQ(bandSum(b), c.band ? 1.0 : 0.0) << c.bin;
        if (c.band) {
            EXPECT_EQ(b.*(c.band), 1.0) << c.bin;
        }
    }
    // An empty spectrum gives all-zero bands instead of failing.
    EXPECT_EQ(bandSum(AudioAnalysis::frequency_bands({}, kRate)), 0.0);
}

TEST(Features, SpectrumCalculators) {
    // A lone spike at bin 3 puts the centroid at index 3 and the rolloff at bin 3 as a fraction of
    // 512 bins.
    EXPECT_EQ(AudioAnalysis::spectral_centroid(spikeAt(3)), 3.0);
    EXPECT_EQ(AudioAnalysis::spectral_rolloff(spikeAt(3)), 3.0 / 512.0);
    EXPECT_EQ(AudioAnalysis::spectral_centroid({}), 0.0);
    EXPECT_EQ(AudioAnalysis::spectral_rolloff({}), 0.0);
    // A spectrum with no energy has no 85 % point, so rolloff reports 0, as for the empty case.
    EXPECT_EQ(AudioAnalysis::spectral_rolloff(std::vector<double>(512, 0.0)), 0.0);

    const std::vector<double> mfcc = logBands(std::vector<double>(512, 1.0));
    // Borders are floor(i × 512 / 13): for i = 2, 1024 / 13 = 78.8 gives 78; a flat spectrum of
    // ones sums to each band's width, so band 0 is log(39 + 1).
    const size_t borders[] = {0, 39, 78, 118, 157, 196, 236, 275, 315, 354, 393, 433, 472, 512};
    for (int i = 0; i < 13; ++i) {
        EXPECT_NEAR(mfcc[i], std::log(static_cast<double>(borders[i + 1] - borders[i]) + 1.0),
                    1e-12)
            << i;
    }
    // All-zero input gives log(0 + 1) = 0 in each band, which also shows every -1 was overwritten.
    for (double v : logBands(std::vector<double>(512, 0.0))) EXPECT_EQ(v, 0.0);
}

TEST(Features, HarmonicRatio) {
    struct Case {
        std::vector<std::pair<size_t, double>> magnitudes;  // (bin, magnitude); others 0
        size_t m;
        double ratio;
    };
    // In the third case the peak 2 at bin 10 and its sixth harmonic 1 at bin 60 count while bins
    // 12 and 22 sit two bins off, so 3 of the total 4 is harmonic.
    const Case cases[] = {
        {{{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}}, 512, 1.0},
        {{{10, 1}, {13, 1}}, 512, 0.5},                         // 13 is three bins off
        {{{10, 2}, {12, 0.5}, {22, 0.5}, {60, 1}}, 512, 0.75},  // 60 is the sixth harmonic
        {{{3, 1}, {5, 1}}, 9, 0.0},                             // too short a spectrum
        {{{0, 5}, {511, 5}}, 512, 0.0},                         // neither end can be the peak
    };
    for (const Case& c : cases) {
        std::vector<double> S(c.m, 0.0);
        for (auto [bin, magnitude] : c.magnitudes) S[bin] = magnitude;
        EXPECT_NEAR(AudioAnalysis::harmonic_ratio(S), c.ratio, 1e-12)
            << c.magnitudes.size() << " m=" << c.m;
    }
}

TEST(Features, TimeDomainCalculators) {
    EXPECT_EQ(range({}), 0.0);
    // Range is maximum minus minimum: 0.6 − (−0.3) = 0.9.
    EXPECT_FLOAT_EQ(range({-0.3f, 0.1f, 0.6f}), 0.9f);
    EXPECT_EQ(crossings({0.5f}), 0.0);
    // Steps 0→−1 and −1→0 cross while 0→1 does not, so 2 crossings over 4 samples give 0.5.
    EXPECT_EQ(crossings({0.0f, -1.0f, 0.0f, 1.0f}), 0.5);  // zero counts as positive
    EXPECT_TRUE(silent({}));
    // For a constant frame the silence threshold lies between 0.0099 and 0.0101; an empty frame
    // counts as silent.
    EXPECT_TRUE(silent(std::vector<float>(100, 0.0099f)));
    EXPECT_FALSE(silent(std::vector<float>(100, 0.0101f)));
}

TEST(Features, OnsetComparesWithThePreviousFrame) {
    // One analyzer across all calls, since onset strength depends on the spectrum kept from the
    // call before.
    FrameAnalyzer analyzer;
    const std::vector<float> quiet = sine(1000, 0.1), loud = sine(1000, 0.5);
    EXPECT_EQ(analyze(analyzer, quiet).onset_strength, 0.0);  // no previous spectrum yet
    EXPECT_EQ(analyze(analyzer, quiet).onset_strength, 0.0);  // identical frame
    EXPECT_GT(analyze(analyzer, loud).onset_strength, 0.1);
    EXPECT_EQ(analyze(analyzer, quiet).onset_strength, 0.0);  // only rises count
    // Spectra of different lengths give 0.
    EXPECT_EQ(AudioAnalysis::onset_strength({1.0, 2.0}, {1.0}), 0.0);
    // One bin rises by 1 and the other falls by 1; only the rise counts, and over two bins it
    // gives 0.5.
    EXPECT_DOUBLE_EQ(AudioAnalysis::onset_strength({1.0, 2.0}, {0.0, 3.0}), 0.5);
}

TEST(Features, SwitchesTurnTheirFieldsOff) {
    AnalysisParams params;
    params.enable_mfcc = false;
    params.enable_frequency_bands = false;
    params.enable_harmonic_analysis = false;
    const AudioFeatures f = analyzeFresh(sine(1000), params);
    for (double v : f.mfcc) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(bandSum(f.bands), 0.0);
    EXPECT_EQ(f.harmonic_ratio, 0.0);
    // The centroid is still computed, so only the three switched features go dark.
    EXPECT_GT(f.spectral_centroid, 0.0);
}
