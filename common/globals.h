// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide demo clock and random seeds. Each phase keeps its own clock, random source
// and viewport in its state (visualizer/grid_state.h, cube/demo_state.h).
#pragma once

#include <cstdint>
#include <random>

#include "common/tick.h"

// ---- Demo clock and randomness -----------------------------------------------
// Seconds on the clock that decides the phase switch and the cube camera's orbit: the
// toolkit's elapsed time when live, ticks x TICK_SECONDS when rendering. The running loop sets
// demoClock once; until then it counts real time from start-up.
extern double (*demoClock)();
double demoElapsedSeconds();

// A fixed seed for every random draw (the phases' own generators, rand, the generators that
// seed themselves), so the same input gives the same pictures. Call before the phases are set
// up.
void seedRandomSources(unsigned seed);
// Seed for the generator a phase owns: the fixed seed itself once seedRandomSources was
// called, else one from the random device.
std::uint32_t drawPhaseSeed();
// Seed for a generator of its own: from the random device, or the next value of the fixed
// seed's sequence once seedRandomSources was called.
std::uint32_t drawGeneratorSeed();

// Both phases frame their scene for the height of a landscape window. In a window taller
// than wide the camera moves this many times farther away (height / width), so that the same
// extent fits the width instead; 1 for landscape and square windows.
float portraitDistanceScale(int width, int height);
