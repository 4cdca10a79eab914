// Flying the pieces home after an earthquake and snapping them into place.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

struct OriginalPosition {
    glm::vec3 position;
    int32_t gridX, gridY, gridZ;
};

extern std::vector<OriginalPosition> originalPositions;  // home of piece i at index i
extern bool restorationPhase;
extern float restorationStartTime;
extern float restorationTimeout;  // seconds

void initOriginalPositions();
void startRestorationPhase();
bool isRestorationComplete();
void completeRestoration();
void restorationStep(float dt);  // one tick of the pull home; updatePhysics calls it
