// SPDX-License-Identifier: GPL-3.0-or-later
// Flying the pieces home after an earthquake and snapping them into place.
#pragma once

struct CubeDemo;

void startRestorationPhase(CubeDemo& demo);  // does nothing while a restoration runs
void completeRestoration(CubeDemo& demo);
void restorationStep(CubeDemo& demo,
                     float dt);  // one tick of the pull home; updatePhysics calls it
