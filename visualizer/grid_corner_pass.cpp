// The grid once every pixel has landed: the heavy shading once per lattice corner in a
// 321 x 201 fragment pass, then the vertex pass lifts each pixel's corners by its own
// height and places them on the grid or the strip.

#include <GL/glew.h>
#include <string>

#include "visualizer/grid_fast_paths.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"
#include "visualizer/visualizer.h"

namespace {

constexpr GLuint kCornerTextureUnit = 7;  // and 8; clear of the pixel state's and the vertex pass's

GridPassTarget cornerTarget;   // RGBA32F (strip point, PatternValue), R32F EffectBlend
GLuint cornerPassProgram = 0;  // corner shading
GLuint vertexPassProgram = 0;  // each grid vertex from its corner and its pixel
GridFrameLocations cornerPassLocations;
GridFrameLocations vertexPassLocations;
CapturedCameraLocations vertexPassCamera;

}  // namespace

bool buildGridCornerPass(std::string& log) {
    if (!buildGridStageProgram(cornerPassProgram, gridPassVertexShaderSource,
                               gridCornerPassFragmentShaderSource, nullptr, log) ||
        !buildGridStageProgram(vertexPassProgram, gridPassVertexShaderSource,
                               gridLandedVertexPassFragmentShaderSource, nullptr, log)) {
        return false;
    }
    cornerPassLocations = findGridFrameLocations(cornerPassProgram);
    vertexPassLocations = findGridFrameLocations(vertexPassProgram);
    vertexPassCamera = findCapturedCameraLocations(vertexPassProgram);
    glUseProgram(vertexPassProgram);
    glUniform1i(vertexPassLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glUniform1i(glGetUniformLocation(vertexPassProgram, "cornerShapes"), kCornerTextureUnit);
    glUniform1i(glGetUniformLocation(vertexPassProgram, "cornerBlends"), kCornerTextureUnit + 1);
    return makeGridPassTarget(cornerTarget, GRID_WIDTH + 1, GRID_HEIGHT + 1, GL_RGBA32F, GL_R32F,
                              log);
}

void drawGridPixelsFromCorners() {
    const CapturedGridCamera camera = captureGridCamera();
    glUseProgram(cornerPassProgram);
    setGridFrameUniforms(cornerPassLocations);
    runGridFragmentPass(cornerTarget);
    uploadPixelState();
    glUseProgram(vertexPassProgram);
    setGridFrameUniforms(vertexPassLocations);
    setCapturedCamera(vertexPassCamera, camera);
    bindGridPassTextures(cornerTarget, kCornerTextureUnit);
    runGridVertexPass();
    drawGridFromVertexPass(camera);
}

void releaseGridCornerPass() {
    glDeleteProgram(cornerPassProgram);
    glDeleteProgram(vertexPassProgram);
    cornerPassProgram = vertexPassProgram = 0;
    releaseGridPassTarget(cornerTarget);
}
