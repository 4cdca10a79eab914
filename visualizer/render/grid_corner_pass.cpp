// SPDX-License-Identifier: GPL-3.0-or-later
// The grid once every pixel has landed: the pattern shading once per lattice corner in a
// fragment pass over the (GRID_WIDTH + 1) x (GRID_HEIGHT + 1) corners, the strip point of
// each corner from a pass run once, then the draw's vertex stage lifts each pixel's corners
// by its own height and places them on the grid or the strip.

#include <GL/glew.h>
#include <string>

#include "common/gl_program.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"
#include "visualizer/effects/effects.h"

namespace {

// Clear of the pixel state's unit and the vertex pass's two.
constexpr GLuint kStripTextureUnit = 7;
constexpr GLuint kShadeTextureUnit = 8;

GridPassTarget stripTarget;    // RGBA32F strip point per corner, written once
GridPassTarget shadeTarget;    // RG32F (PatternValue, EffectBlend) per corner, every frame
GLuint cornerPassProgram = 0;  // corner shading
GLuint drawProgram = 0;        // each grid vertex from its corner and its pixel, then coloured
GridFrameLocations cornerPassLocations;
GridFrameLocations drawLocations;
CapturedCameraLocations drawCamera;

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
    // The strip does not move: its points come from the start values, once.
    setGridFrameUniforms(findGridFrameLocations(stripProgram), GridState{});
    runGridFragmentPass(stripTarget);
    glDeleteProgram(stripProgram);
    return true;
}

}  // namespace

bool buildGridCornerPass(std::string& log) {
    if (!buildProgram({{GL_VERTEX_SHADER, gridPassVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridCornerPassFragmentShaderSource}},
                      {}, cornerPassProgram, log) ||
        !buildProgram({{GL_VERTEX_SHADER, gridLandedDrawVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridFastFragmentShaderSource}},
                      {}, drawProgram, log) ||
        !fillStripTarget(log)) {
        return false;
    }
    cornerPassLocations = findGridFrameLocations(cornerPassProgram);
    drawLocations = findGridFrameLocations(drawProgram);
    drawCamera = findCapturedCameraLocations(drawProgram);
    glUseProgram(drawProgram);
    glUniform1i(drawLocations.pixelState, PIXEL_STATE_TEXTURE_UNIT);
    glUniform1i(glGetUniformLocation(drawProgram, "cornerStrips"), kStripTextureUnit);
    glUniform1i(glGetUniformLocation(drawProgram, "cornerShades"), kShadeTextureUnit);
    return makeGridPassTarget(shadeTarget, GRID_WIDTH + 1, GRID_HEIGHT + 1, GL_RG32F, GL_NONE, log);
}

void drawGridPixelsFromCorners(const GridState& grid) {
    const CapturedGridCamera camera = captureGridCamera(grid);
    glUseProgram(cornerPassProgram);
    setGridFrameUniforms(cornerPassLocations, grid);
    runGridFragmentPass(shadeTarget);
    uploadPixelState(grid);
    glUseProgram(drawProgram);
    setGridFrameUniforms(drawLocations, grid);
    setCapturedCamera(drawCamera, camera);
    bindGridPassTextures(stripTarget, kStripTextureUnit);
    bindGridPassTextures(shadeTarget, kShadeTextureUnit);
    drawGridIndexed();
}

void releaseGridCornerPass() {
    glDeleteProgram(cornerPassProgram);
    glDeleteProgram(drawProgram);
    cornerPassProgram = drawProgram = 0;
    releaseGridPassTarget(stripTarget);
    releaseGridPassTarget(shadeTarget);
}
