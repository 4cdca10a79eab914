// SPDX-License-Identifier: GPL-3.0-or-later
// The grid frame drawn the literal way (one fan and three uniforms per pixel, one draw per
// flake) as the reference for the batched frame, and a fixed grid state to draw with both.
#pragma once

#include "visualizer/grid_state.h"

// Draws what drawGridScene draws, pixel by pixel. False when the frame ended early.
bool drawGridSceneLiterally(const GridState& grid);

// A reproducible state: the clock at `time`, `effects` snowflake effects, a seeded Game of
// Life, layer heights in -0.5 .. 10 and flakes of every pattern hovering over the grid.
void setFixedGridState(GridState& grid, float time, int effects);
