// SPDX-License-Identifier: GPL-3.0-or-later
// Flying the pieces home after an earthquake and snapping them into place.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

struct OriginalPosition {
    glm::vec3 position;
    int32_t gridX, gridY, gridZ;
};

void initOriginalPositions();
void startRestorationPhase();
void completeRestoration();
void restorationStep(float dt);  // one tick of the pull home; updatePhysics calls it
