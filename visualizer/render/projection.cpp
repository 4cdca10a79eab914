// The grid camera's distance and projection, kept in step with the window.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "common/globals.h"
#include "visualizer/render/render.h"

float fov = 0.7853982f;      // pi / 4
float baseCameraZ = 600.0f;  // replaced by updateProjection at start-up

void updateProjection() {
    const float halfAngle = fov / 2.0f;
    baseCameraZ = static_cast<float>(100.0 / std::tan(static_cast<double>(halfAngle)));
    // A 0 x 0 window (minimised) has no aspect ratio; keep the last projection.
    if (windowWidth == 0 && windowHeight == 0) return;
    const float aspect = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    projection = glm::perspective(fov, aspect, 0.1f, 2000.0f);
}

void reshape(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    glViewport(0, 0, width, height);
    updateProjection();
}
