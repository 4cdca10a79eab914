// SPDX-License-Identifier: GPL-3.0-or-later
// The line that shows how far a long decode has come.

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/sample_sources.h"

namespace AudioAnalysis {

std::string format_decode_progress(double decoded_seconds, double total_seconds,
                                   double elapsed_seconds) {
    // Zero elapsed time gives a speed of 0 instead of a division by zero.
    const double speed = elapsed_seconds > 0.0 ? decoded_seconds / elapsed_seconds : 0.0;
    char line[96];
    // With no known total, the line shows seconds decoded instead. The share is capped at 100
    // because a stated length may be an estimate shorter than what decodes.
    if (total_seconds > 0.0) {
        const double percent = std::min(100.0, 100.0 * decoded_seconds / total_seconds);
        std::snprintf(line, sizeof line, "Decoding: %.0f%% (%.1fx real time)", percent, speed);
    } else {
        std::snprintf(line, sizeof line, "Decoding: %.0f s (%.1fx real time)", decoded_seconds,
                      speed);
    }
    return line;
}

}  // namespace AudioAnalysis
