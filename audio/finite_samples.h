// SPDX-License-Identifier: GPL-3.0-or-later
// Infinite and NaN samples (a damaged float file, a misbehaving capture driver) would make
// every analysis frame they touch meaningless; they enter the engine as silence.
#pragma once

#include <cstddef>

namespace AudioAnalysis {

// Replaces every non-finite sample by 0; returns the index of the first one replaced, or
// `count` when all were finite. No allocation, no lock: safe in the capture callback.
size_t zero_non_finite(float* samples, size_t count);

}  // namespace AudioAnalysis
