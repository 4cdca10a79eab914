// SPDX-License-Identifier: GPL-3.0-or-later
// The earthquake: pieces thrown apart, shaken, bouncing on a floor inside four walls.
#pragma once

struct CubeDemo;

void startEarthquake(CubeDemo& demo);
// The earthquake step, or the restoration step while restoring; with neither running it
// starts the earthquake by itself once the clock reaches 666 s.
void updatePhysics(CubeDemo& demo, float dt);
