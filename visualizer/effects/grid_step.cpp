// SPDX-License-Identifier: GPL-3.0-or-later
// One tick of the first phase's simulations, in the order the frame used to run them, so that
// a tick without a frame leaves the same state as a tick with one.

#include "common/globals.h"
#include "visualizer/effects/effects.h"
#include "visualizer/twin/grid_math.h"
#include "visualizer/visualizer.h"

float morphStartTime = MORPH_START_TIME;

void stepGridEffects() {
    if (globalTime > morphStartTime) updateMazeBackground();
    if (globalTime >= GRID_SETTLE_TIME) {
        updateGameOfLife();
        if (gridCycleCount(globalTime, EFFECT_TIME_SCALE) >= 1.0f) updateLayers();
        updateSnowParticles();
        updateSnowflakeEffects();
    }
}
