// Builds and releases the grid's fast paths together: either all of them work or the frame
// stays on the per-vertex path.

#include <GL/glew.h>
#include <cstdio>
#include <string>

#include "common/gl_program.h"
#include "visualizer/grid_fast_paths.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"

namespace {

// True only after all four builds succeed; every release clears it.
bool fastPathsBuilt = false;

}  // namespace

// Rasterizer discard keeps the points off the framebuffer. The VAO and discard are reset
// afterwards, but `program` stays current and `buffer` stays bound at feedback index 0.
void runGridCapturePass(GLuint program, const GridFrameLocations& locations, GLuint vao,
                        GLuint buffer, GLsizei points) {
    glUseProgram(program);
    setGridFrameUniforms(locations);
    glEnable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(vao);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, points);
    glEndTransformFeedback();
    glBindVertexArray(0);
    glDisable(GL_RASTERIZER_DISCARD);
}

// The && chain stops at the first failed build, and the release then frees whatever the earlier
// builds made; the warning prints the shared log.
bool buildGridFastPrograms() {
    std::string log;
    fastPathsBuilt = buildGridCameraPass(log) && buildGridVertexPass(log) &&
                     buildGridRainPass(log) && buildGridCornerPass(log);
    if (!fastPathsBuilt) {
        std::printf("Warning: grid fast paths unavailable, drawing per vertex: %s\n", log.c_str());
        releaseGridFastObjects();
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
