// SPDX-License-Identifier: GPL-3.0-or-later
// The orbit camera of the cube demo: one wobbling revolution per 10 s of demo clock.

#include <glm/gtc/constants.hpp>

#include "common/globals.h"

#include "cube/cube_math.h"
#include "cube/demo_state.h"
#include "cube/rendering.h"

namespace {
constexpr float kMinHeight = 2.0f;             // keeps the camera above the cube's base
constexpr float kRevolutionsPerSecond = 0.1f;  // of demo clock

void advanceCameraOrbitTo(CubeDemo& demo, float now) {
    demo.cameraAngle +=
        (now - demo.lastOrbitTime) * kRevolutionsPerSecond * 2.0f * glm::pi<float>();
    demo.lastOrbitTime = now;
    demo.cameraPosition = orbitCameraPosition(demo.cameraAngle, kMinHeight);
}
}  // namespace

// The demo clock, not the cube's ticks: live, the orbit speed does not depend on the frame rate.
void advanceCameraOrbit(CubeDemo& demo) {
    advanceCameraOrbitTo(demo, static_cast<float>(demoElapsedSeconds()));
}
