// SPDX-License-Identifier: GPL-3.0-or-later
// The cube demo's self-running cycle and its 16 ms tick.
#pragma once

struct CubeDemo;

// advanceCubeDemo and startAutomaticShuffle are in cube/cube.h.
void updateStateMachine(CubeDemo& demo, float dt);  // one step of the cycle
