// SPDX-License-Identifier: GPL-3.0-or-later
// Recursive radix-2 FFT of power-of-two-sized sequences, and the magnitude spectrum of each
// analysed frame.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace AudioAnalysis {

class SimpleFFT {
  public:
    // Forward transform, sign e^(-2*pi*i*k/n), no normalisation. The size must be a power of
    // two (or 0); any other size throws std::invalid_argument.
    static std::vector<std::complex<double>> fft(std::vector<std::complex<double>> x);
};

// Magnitudes of the lower half of the transform of `count` samples, zero-padded to the next
// power of two: count 1000 gives 512 bins. Unscaled: a full-scale sine in bin k reads n / 2.
std::vector<double> magnitude_spectrum(const float* samples, size_t count);

}  // namespace AudioAnalysis
