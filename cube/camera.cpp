// The orbit camera of the cube demo: one wobbling revolution per 10 s of real time.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <glm/gtc/constants.hpp>

#include "cube/cube_math.h"
#include "cube/rendering.h"

// ---- State ----------------------------------------------------------------------
glm::vec3 cameraPos(4.0f, 3.0f, 3.0f);  // world units; rewritten every tick and by keys

namespace {
float cameraAngle = 0.0f;           // radians, only grows
float lastOrbitTime = 0.0f;         // toolkit seconds at the previous camera step
constexpr float kMinHeight = 2.0f;  // keeps the camera above the cube's base
}  // namespace

void advanceCameraOrbitTo(float now) {
    cameraAngle += (now - lastOrbitTime) * 0.1f * 2.0f * glm::pi<float>();
    lastOrbitTime = now;
    cameraPos = orbitCameraPosition(cameraAngle, kMinHeight);
}

// Real elapsed time, not the fixed tick: the orbit speed does not depend on the frame rate.
void advanceCameraOrbit() {
    advanceCameraOrbitTo(glutGet(GLUT_ELAPSED_TIME) / 1000.0f);
}
