// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's vertex pass: every grid vertex's clip position, PatternValue and EffectBlend,
// computed by a fragment program into a 1024 x 250 float target (one texel per vertex), then
// the pixels drawn with a vertex stage that only fetches them.

#include <GL/glew.h>
#include <string>

#include "common/gl_program.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"
#include "visualizer/effects/effects.h"

namespace {

constexpr int kTargetWidth = 1 << GRID_VERTEX_PASS_SHIFT;    // texel (v % 1024, v / 1024)
constexpr int kTargetHeight = GRID_VERTICES / kTargetWidth;  // 250: every texel is a vertex
static_assert(kTargetWidth * kTargetHeight == GRID_VERTICES, "one texel per grid vertex");

GridPassTarget vertexTarget;  // RGBA32F clip position, RG32F (PatternValue, EffectBlend)
GLuint drawProgram = 0;
GLint drawTime = -1;
CapturedCameraLocations drawCamera;

}  // namespace

bool buildGridVertexPass(std::string& log) {
    if (!buildProgram({{GL_VERTEX_SHADER, gridVertexPassDrawVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridFastFragmentShaderSource}},
                      {}, drawProgram, log)) {
        return false;
    }
    drawCamera = findCapturedCameraLocations(drawProgram);
    drawTime = glGetUniformLocation(drawProgram, "time");
    glUseProgram(drawProgram);
    glUniform1i(glGetUniformLocation(drawProgram, "vertexClips"), GRID_VERTEX_PASS_TEXTURE_UNIT);
    glUniform1i(glGetUniformLocation(drawProgram, "vertexShades"),
                GRID_VERTEX_PASS_TEXTURE_UNIT + 1);
    return makeGridPassTarget(vertexTarget, kTargetWidth, kTargetHeight, GL_RGBA32F, GL_RG32F, log);
}

void runGridVertexPass() {
    runGridFragmentPass(vertexTarget);
}

void drawGridFromVertexPass(const CapturedGridCamera& camera, float time) {
    glUseProgram(drawProgram);
    glUniform1f(drawTime, time);
    setCapturedCamera(drawCamera, camera);
    bindGridPassTextures(vertexTarget, GRID_VERTEX_PASS_TEXTURE_UNIT);
    drawGridIndexed();
}

void releaseGridVertexPass() {
    glDeleteProgram(drawProgram);
    drawProgram = 0;
    releaseGridPassTarget(vertexTarget);
}
