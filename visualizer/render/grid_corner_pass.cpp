// The grid once every pixel has landed: the pattern shading once per lattice corner in a
// fragment pass over the (GRID_WIDTH + 1) x (GRID_HEIGHT + 1) corners, the strip point of
// each corner from a pass run once, then the vertex pass lifts each pixel's corners by its
// own height and places them on the grid or the strip.

#include <GL/glew.h>
#include <string>

#include "common/gl_program.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/render.h"
#include "visualizer/shaders/shaders.h"
#include "visualizer/effects/effects.h"

namespace {

// Clear of the pixel state's unit and the vertex pass's two.
constexpr GLuint kStripTextureUnit = 7;
constexpr GLuint kShadeTextureUnit = 8;

GridPassTarget stripTarget;    // RGBA32F strip point per corner, written once
GridPassTarget shadeTarget;    // RG32F (PatternValue, EffectBlend) per corner, every frame
GLuint cornerPassProgram = 0;  // corner shading
GLuint vertexPassProgram = 0;  // each grid vertex from its corner and its pixel
GridFrameLocations cornerPassLocations;
GridFrameLocations vertexPassLocations;
CapturedCameraLocations vertexPassCamera;

// The strip depends only on the corner and the constant grid radius: computed once.
bool fillStripTarget(std::string& log) {
    GLuint stripProgram = 0;
    if (!buildProgram({{GL_VERTEX_SHADER, gridPassVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridStripPassFragmentShaderSource}},
                      {}, stripProgram, log) ||
        !makeGridPassTarget(stripTarget, GRID_WIDTH + 1, GRID_HEIGHT + 1, GL_RGBA32F, GL_NONE,
                            log)) {
        glDeleteProgram(stripProgram);
        return false;
    }
    glUseProgram(stripProgram);
    setGridFrameUniforms(findGridFrameLocations(stripProgram));
    runGridFragmentPass(stripTarget);
    glDeleteProgram(stripProgram);
    return true;
}

}  // namespace

bool buildGridCornerPass(std::string& log) {
    if (!buildProgram({{GL_VERTEX_SHADER, gridPassVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridCornerPassFragmentShaderSource}},
                      {}, cornerPassProgram, log) ||
        !buildProgram({{GL_VERTEX_SHADER, gridPassVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridLandedVertexPassFragmentShaderSource}},
                      {}, vertexPassProgram, log) ||
        !fillStripTarget(log)) {
        return false;
    }
    cornerPassLocations = findGridFrameLocations(cornerPassProgram);
    vertexPassLocations = findGridFrameLocations(vertexPassProgram);
    vertexPassCamera = findCapturedCameraLocations(vertexPassProgram);
    glUseProgram(vertexPassProgram);
    glUniform1i(vertexPassLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glUniform1i(glGetUniformLocation(vertexPassProgram, "cornerStrips"), kStripTextureUnit);
    glUniform1i(glGetUniformLocation(vertexPassProgram, "cornerShades"), kShadeTextureUnit);
    return makeGridPassTarget(shadeTarget, GRID_WIDTH + 1, GRID_HEIGHT + 1, GL_RG32F, GL_NONE, log);
}

void drawGridPixelsFromCorners() {
    const CapturedGridCamera camera = captureGridCamera();
    glUseProgram(cornerPassProgram);
    setGridFrameUniforms(cornerPassLocations);
    runGridFragmentPass(shadeTarget);
    uploadPixelState();
    glUseProgram(vertexPassProgram);
    setGridFrameUniforms(vertexPassLocations);
    setCapturedCamera(vertexPassCamera, camera);
    bindGridPassTextures(stripTarget, kStripTextureUnit);
    bindGridPassTextures(shadeTarget, kShadeTextureUnit);
    runGridVertexPass();
    drawGridFromVertexPass(camera);
}

void releaseGridCornerPass() {
    glDeleteProgram(cornerPassProgram);
    glDeleteProgram(vertexPassProgram);
    cornerPassProgram = vertexPassProgram = 0;
    releaseGridPassTarget(stripTarget);
    releaseGridPassTarget(shadeTarget);
}
