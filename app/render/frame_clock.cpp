// SPDX-License-Identifier: GPL-3.0-or-later
// Frame instants in whole numbers: a tick and a frame are both fractions of a second, so
// every comparison between them is exact.

#include "app/render/frame_clock.h"

#include <cmath>
#include <cstdio>

long ticksBeforeFrame(const FrameClock& clock, long frame) {
    // floor(frame / rate x tick rate) + 1, with both rates as fractions.
    const long long ticks =
        static_cast<long long>(frame) * clock.denominator * TICKS_PER_SECOND_NUMERATOR /
        (static_cast<long long>(clock.numerator) * TICKS_PER_SECOND_DENOMINATOR);
    return static_cast<long>(ticks) + 1;
}

double frameSeconds(const FrameClock& clock, long frame) {
    return static_cast<double>(frame) * clock.denominator / clock.numerator;
}

long firstFrameAt(const FrameClock& clock, double seconds) {
    return static_cast<long>(std::ceil(seconds * clock.numerator / clock.denominator - 1e-9));
}

long framesIn(const FrameClock& clock, double seconds) {
    return std::lround(seconds * clock.numerator / clock.denominator);
}

std::uint64_t sampleFramesBefore(const FrameClock& clock, long frame, int sampleRate) {
    const long long scaled = static_cast<long long>(frame) * clock.denominator * sampleRate;
    const long long numerator = clock.numerator;
    return static_cast<std::uint64_t>((2 * scaled + numerator) / (2 * numerator));
}

std::string frameRateText(const FrameClock& clock) {
    char text[16];
    std::snprintf(text, sizeof text, "%g",
                  static_cast<double>(clock.numerator) / clock.denominator);
    return text;
}
