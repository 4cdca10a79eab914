// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's tick schedule against the toolkit clock.

#include "app/live/tick_pacer.h"

#include <algorithm>
#include <cmath>

#include "common/tick.h"

namespace {

// Ticks due by `nowSeconds`, counted from the first: tick n is due at (n - 1) ticks.
long ticksDueBy(const TickPacer& pacer, double nowSeconds) {
    const double elapsed = std::max(0.0, nowSeconds - pacer.firstTickSeconds);
    return static_cast<long>(std::floor(elapsed / TICK_SECONDS + 1e-9)) + 1;
}

}  // namespace

int ticksDueAt(TickPacer& pacer, double nowSeconds) {
    if (pacer.firstTickSeconds < 0.0) pacer.firstTickSeconds = nowSeconds;
    if (!pacer.keepTime) return 1;
    const long missed = ticksDueBy(pacer, nowSeconds) - pacer.ticksRun;
    const long room = MAX_CATCH_UP_TICKS - pacer.ticksSinceFrame;
    if (room <= 0) return 0;  // the frame comes first
    return static_cast<int>(std::clamp(missed, 1L, room));
}

int millisecondsToNextTick(const TickPacer& pacer, double nowSeconds) {
    if (!pacer.keepTime || pacer.firstTickSeconds < 0.0) return TICK_MILLISECONDS;
    const double due = pacer.firstTickSeconds + pacer.ticksRun * TICK_SECONDS;
    const double wait = std::ceil((due - nowSeconds) * 1000.0);
    return static_cast<int>(std::clamp(wait, 0.0, static_cast<double>(TICK_MILLISECONDS)));
}

void countTick(TickPacer& pacer) {
    ++pacer.ticksRun;
    ++pacer.ticksSinceFrame;
}

void countFrame(TickPacer& pacer) {
    pacer.ticksSinceFrame = 0;
}
