// SPDX-License-Identifier: GPL-3.0-or-later
// Recursive radix-2 FFT of power-of-two-sized sequences, used for each analysed frame.
#pragma once

#include <complex>
#include <vector>

namespace AudioAnalysis {

class SimpleFFT {
  public:
    // Forward transform, sign e^(-2*pi*i*k/n), no normalisation. The size must be a power of
    // two (or 0); any other size throws std::invalid_argument.
    static std::vector<std::complex<double>> fft(std::vector<std::complex<double>> x);
};

}  // namespace AudioAnalysis
