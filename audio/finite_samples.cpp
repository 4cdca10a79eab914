// SPDX-License-Identifier: GPL-3.0-or-later
// Non-finite samples to silence, wherever samples enter the engine.

#include "audio/finite_samples.h"

#include <cmath>

namespace AudioAnalysis {

size_t zero_non_finite(float* samples, size_t count) {
    size_t first = count;
    for (size_t i = 0; i < count; ++i) {
        if (std::isfinite(samples[i])) continue;
        samples[i] = 0.0f;
        if (first == count) first = i;
    }
    return first;
}

}  // namespace AudioAnalysis
