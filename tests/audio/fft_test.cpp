// SPDX-License-Identifier: GPL-3.0-or-later
// The transform against known small cases and a direct DFT; the magnitude spectrum's shape.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <string>

#include "audio/simple_fft.h"

using AudioAnalysis::SimpleFFT;
using Complex = std::complex<double>;

namespace {

// Compares real and imaginary parts bin by bin within tolerance, stopping the test if the lengths
// differ.
void expectNear(const std::vector<Complex>& actual, const std::vector<Complex>& expected,
                double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k].real(), expected[k].real(), tolerance) << "bin " << k;
        EXPECT_NEAR(actual[k].imag(), expected[k].imag(), tolerance) << "bin " << k;
    }
}

std::vector<double> spectrumOf(const std::vector<float>& x) {
    return AudioAnalysis::magnitude_spectrum(x.data(), x.size());
}

}  // namespace

TEST(SimpleFFT, SmallCases) {
    struct Case {
        std::vector<Complex> input, output;
    };
    // An impulse at 0 is flat, a constant lands all in bin 0, an impulse at 1 turns by −90° per
    // bin, and sizes 1 and 0 come back unchanged.
    const Case cases[] = {
        {{1, 0, 0, 0}, {1, 1, 1, 1}},
        {{1, 1, 1, 1}, {4, 0, 0, 0}},
        {{0, 1, 0, 0}, {1, Complex(0, -1), -1, Complex(0, 1)}},
        {{Complex(2, 3)}, {Complex(2, 3)}},
        {{}, {}},
    };
    for (const Case& c : cases) expectNear(SimpleFFT::fft(c.input), c.output, 1e-12);
}

TEST(SimpleFFT, MatchesADirectDft) {
    // A fixed seed keeps the random inputs the same on every run.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (size_t n : {2u, 8u, 64u, 1024u}) {
        std::vector<Complex> x(n);
        for (Complex& v : x) v = Complex(value(rng), value(rng));
        std::vector<Complex> dft(n);
        // A plain O(n²) sum with the e^(−2πikj/n) kernel, so the test also pins the forward sign
        // convention.
        for (size_t k = 0; k < n; ++k) {
            for (size_t j = 0; j < n; ++j)
                dft[k] += x[j] * std::polar(1.0, -2.0 * M_PI * k * j / n);
        }
        expectNear(SimpleFFT::fft(x), dft, 1e-9);
    }
}

TEST(SimpleFFT, RefusesSizesThatAreNotPowersOfTwo) {
    // Odd sizes at any level of the split used to read one element past the buffer.
    for (size_t n : {3u, 5u, 6u, 12u, 1000u, 1023u}) {
        try {
            SimpleFFT::fft(std::vector<Complex>(n, Complex(1.0, 0.0)));
            ADD_FAILURE() << "size " << n << " was accepted";
        } catch (const std::invalid_argument& error) {
            // The error message must name the rejected size.
            EXPECT_NE(std::string(error.what()).find(std::to_string(n)), std::string::npos)
                << error.what();
        }
    }
}

TEST(MagnitudeSpectrum, PadsToAPowerOfTwoAndKeepsTheLowerHalf) {
    struct Case {
        size_t samples, bins;
    };
    // Frames are zero-padded to the next power of two and half the bins kept: 1000 → 1024 → 512,
    // 1025 → 2048 → 1024, 3 → 4 → 2, and 1 keeps none.
    for (Case c : {Case{1000, 512}, {1024, 512}, {1025, 1024}, {1, 0}, {0, 0}, {3, 2}}) {
        EXPECT_EQ(spectrumOf(std::vector<float>(c.samples, 0.25f)).size(), c.bins) << c.samples;
    }
}

TEST(MagnitudeSpectrum, ConstantFrameHasOnlyBinZero) {
    const std::vector<double> S = spectrumOf(std::vector<float>(1024, 0.5f));
    // Magnitudes are not divided by n: 1024 × 0.5 = 512 in bin 0.
    EXPECT_NEAR(S[0], 512.0, 1e-9);
    for (size_t k = 1; k < S.size(); ++k) ASSERT_NEAR(S[k], 0.0, 1e-9) << k;
}

TEST(MagnitudeSpectrum, SineLandsInItsBinUnscaled) {
    std::vector<float> x(1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(2.0 * M_PI * 16.0 * i / 1024.0));
    const std::vector<double> S = spectrumOf(x);
    EXPECT_NEAR(S[16], 512.0, 1e-3);  // n * amplitude / 2
    // Exactly 16 cycles in 1024 samples leave no leakage, so the neighbouring bin stays near 0.
    EXPECT_NEAR(S[15], 0.0, 1e-3);
}
