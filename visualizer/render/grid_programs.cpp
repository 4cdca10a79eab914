// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the grid's rain-in program (and through the maze and the fast paths, theirs), and
// releases every GL object of the first phase at the phase switch.

#include <GL/glew.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/gl_program.h"
#include "common/log.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"

namespace {

struct GridPrograms {
    GLuint rainIn = 0;  // draws the grid and the flakes; the fast paths own theirs
};
GridPrograms programs;

// The rain-in stage's per-draw uniforms, checked once after linking.
bool rainInHasItsUniforms() {
    static const char* const names[9] = {"model",      "view",           "projection",
                                         "time",       "isAlive",        "layerHeight",
                                         "effectType", "morphStartTime", "morphProgress"};
    glUseProgram(programs.rainIn);
    GLint found[9];
    bool all = true;
    for (int i = 0; i < 9; ++i) {
        found[i] = glGetUniformLocation(programs.rainIn, names[i]);
        all = all && found[i] != -1;
    }
    if (all) return true;
    logErrorTo(stdout, "Error: Failed to get uniform locations for rain-in shader program\n");
    logErrorTo(stdout,
               "Model: %d, View: %d, Projection: %d, Time: %d, isAlive: %d, layerHeight: %d, "
               "effectType: %d, morphStartTime: %d, morphProgress: %d\n",
               found[0], found[1], found[2], found[3], found[4], found[5], found[6], found[7],
               found[8]);
    return false;
}

}  // namespace

bool buildGridPrograms(const char* rainVertexSource, const char* fragmentSource) {
    std::string log;
    if (!buildProgram(
            {{GL_VERTEX_SHADER, rainVertexSource, "Rain-in vertex shader compilation failed: %s\n",
              "Failed to create rain-in vertex shader"},
             {GL_FRAGMENT_SHADER, fragmentSource, "Fragment shader compilation failed: %s\n",
              "Failed to create fragment shader"}},
            {"Rain-in shader program linking failed: %s\n",
             "Failed to create rain-in shader program"},
            programs.rainIn, log) ||
        !rainInHasItsUniforms()) {
        return false;
    }

    GLint linked = GL_FALSE;  // true here: a failed link returned above
    glGetProgramiv(programs.rainIn, GL_LINK_STATUS, &linked);
    logSetupDetail("[DEBUG] Shader compile/link status: %d\n", linked);

    lookUpGridFrameLocations(programs.rainIn);
    if (glGetUniformLocation(programs.rainIn, "effectType") == -1)
        logWarningTo(stdout, "Warning: Failed to get snowflake effectType uniform location\n");
    return true;
}

GLuint gridRainInProgram() {
    return programs.rainIn;
}

GLuint replaceGridRainInProgram(GLuint program) {
    return std::exchange(programs.rainIn, program);
}

bool initShaders() {
    const auto start = std::chrono::steady_clock::now();
    if (!buildGridPrograms(vertexShaderSource, fragmentShaderSource)) return false;
    buildGridFastPrograms();  // without them the frame shades every vertex in full
    if (!initMazeShader()) {
        logErrorTo(stdout, "Maze shader failed to initialize!\n");
        std::exit(1);
    }
    glUseProgram(programs.rainIn);  // the maze builds its own program last
    logDebug("Grid programs built in %.0f ms\n",
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count());
    return true;
}

// Each part releases what it made and forgets it, so this is safe to call twice and touches
// nothing the cube makes, whichever comes first.
void releaseGridObjects() {
    releaseGridBatchObjects();
    releaseGridFastObjects();
    glDeleteProgram(programs.rainIn);
    programs.rainIn = 0;
    releaseGridBuffers();
    releaseSnowBuffers();
    releaseMazeObjects();
    logDebug("Grid objects released\n");
}
