// SPDX-License-Identifier: GPL-3.0-or-later
// One tick of the first phase: its clock, what the tick's music does, then the simulations in
// the order the frame used to run them, so that a tick without a frame leaves the same state
// as a tick with one.

#include "common/tick.h"
#include "visualizer/effects/effects.h"
#include "visualizer/twin/grid_math.h"
#include "visualizer/visualizer.h"

void stepGridEffects(GridState& grid) {
    if (grid.time > MORPH_START_TIME) updateMazeBackground(grid);
    if (grid.time >= GRID_SETTLE_TIME) {
        updateGameOfLife(grid);
        if (gridCycleCount(grid.time, grid.effectTimeScale) >= 1.0f) updateLayers(grid);
        updateSnowParticles(grid);
        updateSnowflakeEffects(grid);
    }
}

void tickGridPhase(GridState& grid, const AudioFrame& frame) {
    grid.time += TICK_SECONDS_FLOAT;
    ++grid.ticksRun;
    for (float intensity : frame.beats) addBeatReaction(grid, intensity, frame.energy);
    if (frame.playing) applyAudioModulation(grid, frame);
    stepGridEffects(grid);
}
