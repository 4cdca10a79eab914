// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's self-running cycle and its 16 ms tick.
#pragma once

#include <cstdint>

enum CubeState : int32_t { Idle = 0, Shuffling = 1, Solving = 2, Earthquake = 3, Restoring = 4 };

struct CubeMove {
    int32_t axis;
    int32_t layer;
    bool clockwise;
};

// advanceCubeDemo and startAutomaticShuffle are in cube/cube.h.
void updateStateMachine(float dt);  // one step of the cycle
