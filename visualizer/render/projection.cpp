// SPDX-License-Identifier: GPL-3.0-or-later
// The grid camera's distance and projection, kept in step with the window.

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "common/globals.h"
#include "visualizer/grid_layout.h"
#include "visualizer/render/grid_renderer.h"

namespace {
constexpr float kFov = glm::quarter_pi<float>();  // vertical field of view, radians

struct GridCamera {
    glm::mat4 perspective{1.0f};
    float baseCameraZ = 600.0f;  // replaced by updateProjection at start-up
};
GridCamera camera;
}  // namespace

const glm::mat4& gridProjection() {
    return camera.perspective;
}

float gridBaseCameraZ() {
    return camera.baseCameraZ;
}

// The grid's height fills a landscape view; a portrait one is filled by its width instead.
void updateProjection() {
    const float halfAngle = kFov / 2.0f;
    const bool portrait = portraitDistanceScale(windowWidth, windowHeight) > 1.0f;
    const double halfExtent = (portrait ? GRID_WIDTH : GRID_HEIGHT) / 2.0;
    camera.baseCameraZ = static_cast<float>(halfExtent / std::tan(static_cast<double>(halfAngle)) *
                                            portraitDistanceScale(windowWidth, windowHeight));
    // A 0 x 0 window (minimised) has no aspect ratio; keep the last projection.
    if (windowWidth == 0 && windowHeight == 0) return;
    const float aspect = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    camera.perspective = glm::perspective(kFov, aspect, 0.1f, 2000.0f);
}

void reshape(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    glViewport(0, 0, width, height);
    updateProjection();
}
