// SPDX-License-Identifier: GPL-3.0-or-later
// The grid pixels while they rain in (before 12 s): the rain-in stage for every vertex run
// by the vertex pass, with the camera from the camera pass and each effect pattern computed
// once per vertex.

#include <GL/glew.h>
#include <string>

#include "common/gl_program.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"

namespace {

GLuint rainProgram = 0;
GridFrameLocations rainLocations;
CapturedCameraLocations rainCamera;

}  // namespace

bool buildGridRainPass(std::string& log) {
    if (!buildProgram({{GL_VERTEX_SHADER, gridPassVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridRainVertexPassFragmentShaderSource}},
                      {}, rainProgram, log)) {
        return false;
    }
    rainLocations = findGridFrameLocations(rainProgram);
    rainCamera = findCapturedCameraLocations(rainProgram);
    glUseProgram(rainProgram);
    glUniform1i(rainLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    return true;
}

void drawGridPixelsRainingIn(const GridState& grid) {
    const CapturedGridCamera camera = captureGridCamera(grid);
    uploadPixelState(grid);
    glUseProgram(rainProgram);
    setGridFrameUniforms(rainLocations, grid);
    setCapturedCamera(rainCamera, camera);
    runGridVertexPass();
    drawGridFromVertexPass(camera, grid.time);
}

void releaseGridRainPass() {
    glDeleteProgram(rainProgram);
    rainProgram = 0;
}
