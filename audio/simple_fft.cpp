// Decimation-in-time FFT: split into even and odd halves, transform each, combine.

#include "audio/simple_fft.h"

#include <cmath>

namespace AudioAnalysis {

std::vector<std::complex<double>> SimpleFFT::fft(std::vector<std::complex<double>> x) {
    const size_t n = x.size();
    if (n <= 1) return x;
    std::vector<std::complex<double>> even, odd;
    even.reserve(n / 2);
    odd.reserve(n / 2);
    for (size_t i = 0; i < n; i += 2) {
        even.push_back(x[i]);
        odd.push_back(x[i + 1]);
    }
    const std::vector<std::complex<double>> E = fft(std::move(even));
    const std::vector<std::complex<double>> O = fft(std::move(odd));
    std::vector<std::complex<double>> result(n);
    for (size_t k = 0; k < n / 2; ++k) {
        const double theta = static_cast<double>(k) * -6.283185307179586 / static_cast<double>(n);
        const std::complex<double> t =
            std::complex<double>(std::cos(theta), std::sin(theta)) * O[k];
        result[k] = E[k] + t;
        result[k + n / 2] = E[k] - t;
    }
    return result;
}

}  // namespace AudioAnalysis
