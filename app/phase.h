// SPDX-License-Identifier: GPL-3.0-or-later
// What every loop drives: the two phases as plain callbacks, and the one-way switch between them.
#pragma once

#include "cube/cube.h"

struct GridState;

constexpr double PHASE_SWITCH_SECONDS = 65.0;  // demo clock time at which the cube demo starts

struct PhaseCallbacks {
    // One tick (TICK_SECONDS) of the phase's own clock. False when the demo cannot go on (the cube
    // demo could not be set up at the switch): the loop stops ticking.
    bool (*tick)();
    // The frame for the current state into whatever framebuffer is bound; false when the
    // frame ended early and should not be shown.
    bool (*draw)(int width, int height);
    void (*key)(unsigned char key);  // live loop only
    void (*specialKey)(int key);     // live loop only; null when the phase has none
};

extern const PhaseCallbacks gridPhase;  // the first phase, from start-up
extern const PhaseCallbacks cubePhase;  // the cube demo, after the switch
extern const PhaseCallbacks* currentPhase;

// The cube demo's state as the cube phase's callbacks leave it (fresh until the switch).
const CubeDemo& runningCubeDemo();

// The grid phase's state (a fresh one), buffers and projection for a framebuffer of the given
// size, after initShaders: what the live start-up does once the window exists.
void setUpGridPhase(int width, int height);
// The first phase's state, read only (for tests and tools); null outside the first phase.
const GridState* gridPhaseState();
// The toolkit's reshape: the viewport, and the grid's projection while the grid runs.
void reshapeWindow(int width, int height);

// Tears down the grid and starts the cube demo in the same context; currentPhase becomes
// the cube demo. Returns false (after its message) when the cube demo cannot be set up.
bool switchToCubeDemo();
