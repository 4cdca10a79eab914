// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the program uses of the grid visualizer (the first phase).
#pragma once

#include "common/audio_frame.h"
#include "visualizer/grid_state.h"

// ---- Start-up, in the order the program calls them ------------------------------
bool initShaders();  // grid, fast-path and maze programs; false on a build failure
// The start values for a framebuffer of the given size: pixels, life, maze seeds, layers and
// snow, drawn in that order (the fixed seed's pictures depend on it).
GridState newGridState(int width, int height);
void initVisualizer(const GridState& grid);  // the grid's buffers, after initShaders

// ---- One tick and one frame -----------------------------------------------------
// One tick of the phase: the clock, the beats of the frame, the audio step while music
// plays, then the simulations (stepGridEffects).
void tickGridPhase(GridState& grid, const AudioFrame& frame);
// The tick's simulation step, after the audio step: the maze walk from the morph on, the life,
// layer, snow and effect steps from 12 s on.
void stepGridEffects(GridState& grid);
// The frame into the bound framebuffer, the time since the last one's start kept for
// printFirstPhaseSummary; false when it ended early. A frame changes nothing of the state.
bool drawTimedGridFrame(const GridState& grid);
void reshapeGrid(GridState& grid, int width, int height);  // viewport and projection

// ---- Phase switch -------------------------------------------------------------
// "Debug: first phase ran ..." with display's frame count and median frame time, and the
// ticks run beside the frames drawn (fewer frames than ticks: drawing fell behind or was
// skipped).
void printFirstPhaseSummary(const GridState& grid);
// Deletes every GL object the first phase made (programs, vertex arrays, buffers, textures)
// and forgets them: safe to call twice, and before or after the cube sets up its own.
void releaseGridObjects();
