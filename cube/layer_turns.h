// SPDX-License-Identifier: GPL-3.0-or-later
// Quarter turns of one layer, animated over 32 ticks, with a FIFO of waiting turns.
#pragma once

#include <cstdint>

struct CubeDemo;

struct RotationAnimation {
    int32_t layer;   // -1, 0, +1
    int32_t axis;    // 0 x, 1 y, 2 z
    bool clockwise;  // +90 degrees about the positive axis
};

// Starts the turn, or queues it behind the running one.
void startLayerRotation(CubeDemo& demo, int axis, int layer, bool clockwise);
void updateAnimation(CubeDemo& demo, float dt);
