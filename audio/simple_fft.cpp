// SPDX-License-Identifier: GPL-3.0-or-later
// Decimation-in-time FFT: split into even and odd halves, transform each, combine.

#include "audio/simple_fft.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace AudioAnalysis {

namespace {

// cos/sin of k * -2pi / n for one transform size, computed exactly as the butterfly would;
// a cos and a sin per butterfly were most of a frame's analysis time.
const std::vector<std::complex<double>>& twiddlesFor(size_t n) {
    thread_local std::map<size_t, std::vector<std::complex<double>>> cache;
    std::vector<std::complex<double>>& twiddles = cache[n];
    if (twiddles.empty()) {
        for (size_t k = 0; k < n / 2; ++k) {
            const double theta =
                static_cast<double>(k) * -6.283185307179586 / static_cast<double>(n);
            twiddles.emplace_back(std::cos(theta), std::sin(theta));
        }
    }
    return twiddles;
}

}  // namespace

std::vector<std::complex<double>> SimpleFFT::fft(std::vector<std::complex<double>> x) {
    const size_t n = x.size();
    if (n <= 1) return x;
    // The halves must split evenly at every level, else the odd half reads past the end.
    if ((n & (n - 1)) != 0) {
        throw std::invalid_argument("SimpleFFT::fft needs a power-of-two size, got " +
                                    std::to_string(n));
    }
    std::vector<std::complex<double>> even, odd;
    even.reserve(n / 2);
    odd.reserve(n / 2);
    for (size_t i = 0; i < n; i += 2) {
        even.push_back(x[i]);
        odd.push_back(x[i + 1]);
    }
    const std::vector<std::complex<double>> E = fft(std::move(even));
    const std::vector<std::complex<double>> O = fft(std::move(odd));
    const std::vector<std::complex<double>>& twiddles = twiddlesFor(n);
    std::vector<std::complex<double>> result(n);
    for (size_t k = 0; k < n / 2; ++k) {
        // Written out: the library product's inf/NaN recovery path costs more than the maths.
        const double wr = twiddles[k].real(), wi = twiddles[k].imag();
        const double ore = O[k].real(), oim = O[k].imag();
        const std::complex<double> t(wr * ore - wi * oim, wr * oim + wi * ore);
        result[k] = E[k] + t;
        result[k + n / 2] = E[k] - t;
    }
    return result;
}

std::vector<double> magnitude_spectrum(const float* samples, size_t count) {
    size_t size = 1;
    while (size < count) size <<= 1;
    std::vector<std::complex<double>> sequence(size);
    for (size_t i = 0; i < count; ++i) sequence[i] = static_cast<double>(samples[i]);
    const std::vector<std::complex<double>> transform = SimpleFFT::fft(std::move(sequence));
    std::vector<double> magnitudes(size / 2);
    for (size_t k = 0; k < size / 2; ++k) magnitudes[k] = std::abs(transform[k]);
    return magnitudes;
}

}  // namespace AudioAnalysis
