// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the cube tests; each test starts from a fresh CubeDemo of its own.
#pragma once

#include <string>

#include "cube/cube.h"
#include "cube/cube_model.h"
#include "cube/layer_turns.h"
#include "cube/pong.h"
#include "cube/restoration.h"
#include "cube/physics.h"

// Runs updateAnimation at the nominal tick until the turn queue is idle; returns the ticks.
inline int runTurnsToEnd(CubeDemo& demo, int limit = 10000) {
    int ticks = 0;
    while (demo.turning && ticks < limit) {
        updateAnimation(demo, 0.016f);
        ++ticks;
    }
    return ticks;
}

// One tick of the demo without music.
inline void tickSilently(CubeDemo& demo) {
    advanceCubeDemo(demo, AudioFrame{});
}

// How often `needle` occurs in `text`.
inline int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}
