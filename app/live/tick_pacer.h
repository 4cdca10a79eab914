// SPDX-License-Identifier: GPL-3.0-or-later
// How many ticks the live window runs before each frame: as many as the toolkit clock says are
// due, so that the demo keeps pace with the music on a slow renderer, or one without keep-time.
#pragma once

constexpr int MAX_CATCH_UP_TICKS = 8;  // ticks run before one frame at most; the rest wait

struct TickPacer {
    bool keepTime = true;          // false with --no-keep-time
    double firstTickSeconds = -1;  // toolkit clock at the first tick; negative before it
    long ticksRun = 0;             // ticks the phases have taken so far
    int ticksSinceFrame = 0;       // ticks run since the last frame was drawn
};

// Ticks to run now, at `nowSeconds` of toolkit clock: 1 without keep-time; with it, the ticks
// due by now (tick n falls due (n - 1) ticks after the first), at least 1, and no more
// than make MAX_CATCH_UP_TICKS since the last frame: 0 when that many ran, until a frame is
// drawn. Ticks left over fall due again at the next call.
int ticksDueAt(TickPacer& pacer, double nowSeconds);

// Milliseconds until the next tick falls due after `nowSeconds` (0 when one is overdue);
// always one tick without keep-time.
int millisecondsToNextTick(const TickPacer& pacer, double nowSeconds);

// The caller ran a tick; the caller drew a frame.
void countTick(TickPacer& pacer);
void countFrame(TickPacer& pacer);
