// SPDX-License-Identifier: GPL-3.0-or-later
// Builds and releases the grid's fast paths together: either all of them work or the frame
// stays on the per-vertex path.

#include <GL/glew.h>
#include <string>

#include "common/log.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/grid_renderer.h"

namespace {

bool fastPathsBuilt = false;

}  // namespace

bool buildGridFastPrograms() {
    std::string log;
    fastPathsBuilt = buildGridCameraPass(log) && buildGridVertexPass(log) &&
                     buildGridRainPass(log) && buildGridCornerPass(log);
    if (!fastPathsBuilt) {
        logWarningTo(stdout, "Warning: grid fast paths unavailable, drawing per vertex: %s\n",
                     log.c_str());
        releaseGridFastObjects();
    } else {
        logDebug("Grid fast paths built: rain-in by vertex pass, landed grid by corner pass\n");
    }
    return fastPathsBuilt;
}

bool gridFastPathsReady() {
    return fastPathsBuilt;
}

void releaseGridFastObjects() {
    releaseGridCameraPass();
    releaseGridVertexPass();
    releaseGridRainPass();
    releaseGridCornerPass();
    fastPathsBuilt = false;
}
