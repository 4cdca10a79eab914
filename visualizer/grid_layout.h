// The first phase's grid layout: its size and centre, the one home of these numbers for the
// C++ and, spliced in by shaders/grid_layout.inc, for the GLSL.
#pragma once

constexpr int GRID_WIDTH = 320;                        // columns
constexpr int GRID_HEIGHT = 200;                       // rows
constexpr int GRID_PIXELS = GRID_WIDTH * GRID_HEIGHT;  // index = row * 320 + column
