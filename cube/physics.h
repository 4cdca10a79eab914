// SPDX-License-Identifier: GPL-3.0-or-later
// The earthquake: pieces thrown apart, shaken, bouncing on a floor inside four walls.
#pragma once

void startEarthquake();
void updatePhysics(float dt);  // earthquake step, or the restoration step while restoring
