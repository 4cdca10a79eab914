// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the grid's rain-in and simple programs (and through the maze, its program), and
// releases the grid's GL objects at the phase switch.

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/gl_program.h"
#include "common/globals.h"
#include "visualizer/render/render.h"
#include "visualizer/shaders/shaders.h"

GLuint simpleShaderProgram = 0;  // built and checked at start-up; no frame draws with it
GLint uniforms[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Fills uniforms[0 .. count - 1] from `program`; true when every name was found.
bool findUniforms(GLuint program, const char* const* names, int count) {
    glUseProgram(program);
    bool found = true;
    for (int i = 0; i < count; ++i) {
        uniforms[i] = glGetUniformLocation(program, names[i]);
        found = found && uniforms[i] != -1;
    }
    return found;
}

bool lookUpRainInUniforms() {
    static const char* const names[9] = {"model",      "view",           "projection",
                                         "time",       "isAlive",        "layerHeight",
                                         "effectType", "morphStartTime", "morphProgress"};
    if (findUniforms(shaderProgram, names, 9)) return true;
    std::printf("Error: Failed to get uniform locations for rain-in shader program\n");
    std::printf(
        "Model: %d, View: %d, Projection: %d, Time: %d, isAlive: %d, layerHeight: %d, "
        "effectType: %d, morphStartTime: %d, morphProgress: %d\n",
        uniforms[0], uniforms[1], uniforms[2], uniforms[3], uniforms[4], uniforms[5], uniforms[6],
        uniforms[7], uniforms[8]);
    return false;
}

bool lookUpSimpleUniforms() {
    static const char* const names[4] = {"model", "view", "projection", "time"};
    if (findUniforms(simpleShaderProgram, names, 4)) return true;
    std::printf("Error: Failed to get uniform locations for simple shader program\n");
    std::printf("Model: %d, View: %d, Projection: %d, Time: %d\n", uniforms[0], uniforms[1],
                uniforms[2], uniforms[3]);
    return false;
}

}  // namespace

bool buildGridPrograms(const char* rainVertexSource, const char* simpleVertexSource,
                       const char* fragmentSource) {
    const ProgramStage fragment = {GL_FRAGMENT_SHADER, fragmentSource,
                                   "Fragment shader compilation failed: %s\n",
                                   "Failed to create fragment shader"};
    std::string log;
    if (!buildProgram(
            {{GL_VERTEX_SHADER, rainVertexSource, "Rain-in vertex shader compilation failed: %s\n",
              "Failed to create rain-in vertex shader"},
             fragment},
            {"Rain-in shader program linking failed: %s\n",
             "Failed to create rain-in shader program"},
            shaderProgram, log) ||
        !buildProgram(
            {{GL_VERTEX_SHADER, simpleVertexSource, "Simple vertex shader compilation failed: %s\n",
              "Failed to create simple vertex shader"},
             fragment},
            {"Simple shader program linking failed: %s\n",
             "Failed to create simple shader program"},
            simpleShaderProgram, log)) {
        return false;
    }
    // The simple program's look-up overwrites the first four entries on purpose.
    if (!lookUpRainInUniforms() || !lookUpSimpleUniforms()) return false;

    GLint lastStatus = GL_FALSE;
    glGetProgramiv(simpleShaderProgram, GL_LINK_STATUS, &lastStatus);
    glUseProgram(shaderProgram);
    std::printf("[DEBUG] Shader compile/link status: %d\n", lastStatus);

    lookUpGridFrameLocations(shaderProgram);
    uniforms[9] = glGetUniformLocation(shaderProgram, "effectType");
    if (uniforms[9] == -1)
        std::printf("Warning: Failed to get snowflake effectType uniform location\n");
    return true;
}

bool initShaders() {
    if (!buildGridPrograms(vertexShaderSource, simpleVertexShaderSource, fragmentShaderSource)) {
        return false;
    }
    buildGridFastPrograms();  // without them the frame shades every vertex in full
    if (!initMazeShader()) {
        std::printf("Maze shader failed to initialize!\n");
        std::exit(1);
    }
    glUseProgram(shaderProgram);  // the maze builds its own program last
    return true;
}

void releaseGridObjects() {
    releaseGridBatchObjects();
    releaseGridFastObjects();
    glDeleteProgram(shaderProgram);
    glDeleteProgram(simpleShaderProgram);
    glDeleteVertexArrays(1, &VAO);
    glDeleteBuffers(1, &VBO);
    glDeleteVertexArrays(1, &snowVAO);
    shaderProgram = simpleShaderProgram = 0;
    VAO = VBO = snowVAO = 0;
}
