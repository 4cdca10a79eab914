// SPDX-License-Identifier: GPL-3.0-or-later
// The grid camera's distance and projection, kept in step with the window.

#include <GL/glew.h>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "common/globals.h"
#include "visualizer/grid_layout.h"
#include "visualizer/render/grid_renderer.h"

namespace {
constexpr float kFov = glm::quarter_pi<float>();  // vertical field of view, radians
}  // namespace

// The grid's height fills a landscape view; a portrait one is filled by its width instead.
GridViewport gridViewportFor(int width, int height, const GridViewport& previous) {
    GridViewport viewport = previous;
    viewport.width = width;
    viewport.height = height;
    const float halfAngle = kFov / 2.0f;
    const bool portrait = portraitDistanceScale(width, height) > 1.0f;
    const double halfExtent = (portrait ? GRID_WIDTH : GRID_HEIGHT) / 2.0;
    viewport.baseCameraZ =
        static_cast<float>(halfExtent / std::tan(static_cast<double>(halfAngle)) *
                           portraitDistanceScale(width, height));
    // A 0 x 0 window (minimised) has no aspect ratio; keep the last projection.
    if (width == 0 && height == 0) return viewport;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    viewport.projection = glm::perspective(kFov, aspect, 0.1f, 2000.0f);
    return viewport;
}

void reshapeGrid(GridState& grid, int width, int height) {
    glViewport(0, 0, width, height);
    grid.viewport = gridViewportFor(width, height, grid.viewport);
}
