// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's grid camera and light computed once: four transform-feedback points, one per
// column of the world-to-clip matrix, read back as uniforms for the fast draws. Computing
// them in the stages' own GLSL keeps every vertex and fragment on exactly the floats the
// per-vertex path gives it.

#include <GL/glew.h>
#include <string>

#include "common/gl_program.h"
#include "visualizer/render/grid_fast_paths.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"

namespace {

constexpr int kColumns = 4;
constexpr int kPointFloats = 8;  // the column, then weight, glow, shimmer and one unused float

GLuint cameraProgram = 0;
GLuint cameraBuffer = 0;  // kColumns * kPointFloats floats, written by the GL only
GLuint cameraVAO = 0;     // no attributes: the column comes from gl_VertexID
GridFrameLocations cameraLocations;

// Runs `program` over `points` attribute-less points with this frame's uniforms, capturing
// its outputs into `buffer` without rasterizing anything.
void runCapturePass(const GridState& grid, GLuint program, const GridFrameLocations& locations,
                    GLuint vao, GLuint buffer, GLsizei points) {
    glUseProgram(program);
    setGridFrameUniforms(locations, grid);
    glEnable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(vao);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, points);
    glEndTransformFeedback();
    glBindVertexArray(0);
    glDisable(GL_RASTERIZER_DISCARD);
}

}  // namespace

bool buildGridCameraPass(std::string& log) {
    if (!buildProgram({{GL_VERTEX_SHADER, gridCameraVertexShaderSource},
                       {GL_FRAGMENT_SHADER, gridCameraFragmentShaderSource}},
                      {}, cameraProgram, log, {"cameraColumn", "cameraWeight"})) {
        return false;
    }
    cameraLocations = findGridFrameLocations(cameraProgram);
    glGenBuffers(1, &cameraBuffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, cameraBuffer);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, kColumns * kPointFloats * sizeof(float), nullptr,
                 GL_DYNAMIC_READ);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    glGenVertexArrays(1, &cameraVAO);
    return true;
}

CapturedGridCamera captureGridCamera(const GridState& grid) {
    runCapturePass(grid, cameraProgram, cameraLocations, cameraVAO, cameraBuffer, kColumns);
    float points[kColumns][kPointFloats] = {};
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof points, points);  // still bound
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    CapturedGridCamera camera{};
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < 4; ++r) camera.columns[4 * c + r] = points[c][r];
    }
    camera.morphWeight = points[0][4];
    camera.glow = points[0][5];
    camera.shimmer = points[0][6];
    return camera;
}

CapturedCameraLocations findCapturedCameraLocations(GLuint program) {
    CapturedCameraLocations locations;
    locations.camera = glGetUniformLocation(program, "frameCamera");
    locations.morphWeight = glGetUniformLocation(program, "frameMorphWeight");
    locations.glow = glGetUniformLocation(program, "frameGlow");
    locations.shimmer = glGetUniformLocation(program, "frameShimmer");
    return locations;
}

void setCapturedCamera(const CapturedCameraLocations& locations, const CapturedGridCamera& camera) {
    glUniformMatrix4fv(locations.camera, 1, GL_FALSE, camera.columns);
    glUniform1f(locations.morphWeight, camera.morphWeight);
    glUniform1f(locations.glow, camera.glow);
    glUniform1f(locations.shimmer, camera.shimmer);
}

void releaseGridCameraPass() {
    glDeleteProgram(cameraProgram);
    glDeleteBuffers(1, &cameraBuffer);
    glDeleteVertexArrays(1, &cameraVAO);
    cameraProgram = cameraBuffer = cameraVAO = 0;
}
