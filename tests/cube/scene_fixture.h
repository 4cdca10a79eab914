// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the cube tests; each test starts from resetCubeDemoState().
#pragma once

#include <string>

#include "common/globals.h"
#include "cube/cube.h"
#include "cube/demo_state.h"
#include "cube/physics.h"

// Runs updateAnimation at the nominal tick until the turn queue is idle; returns the ticks.
inline int runTurnsToEnd(int limit = 10000) {
    int ticks = 0;
    while (isAnimating && ticks < limit) {
        updateAnimation(0.016f);
        ++ticks;
    }
    return ticks;
}

// How often `needle` occurs in `text`.
inline int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}
