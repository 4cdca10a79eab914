// SPDX-License-Identifier: GPL-3.0-or-later
// Quarter turns of one layer, animated over 32 ticks, with a FIFO of waiting turns.
#pragma once

struct CubeDemo;

// Starts the turn, or queues it behind the running one.
void startLayerRotation(CubeDemo& demo, int axis, int layer, bool clockwise);
void updateAnimation(CubeDemo& demo, float dt);
