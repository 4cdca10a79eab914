// The grid pixels while they rain in (before 12 s): one indexed draw of the rain-in stage
// with the camera from the camera pass and each effect pattern computed once per vertex.

#include <GL/glew.h>
#include <string>

#include "visualizer/grid_fast_paths.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"

namespace {

GLuint rainProgram = 0;
GridFrameLocations rainLocations;
CapturedCameraLocations rainCamera;

}  // namespace

bool buildGridRainPass(std::string& log) {
    if (!buildGridStageProgram(rainProgram, gridRainDrawVertexShaderSource, nullptr, log)) {
        return false;
    }
    rainLocations = findGridFrameLocations(rainProgram);
    rainCamera = findCapturedCameraLocations(rainProgram);
    return true;
}

void drawGridPixelsRainingIn() {
    const CapturedGridCamera camera = captureGridCamera();
    uploadPixelState();
    glUseProgram(rainProgram);
    setGridFrameUniforms(rainLocations);
    setCapturedCamera(rainCamera, camera);
    glUniform1i(rainLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    drawGridIndexed();
}

void releaseGridRainPass() {
    glDeleteProgram(rainProgram);
    rainProgram = 0;
}
