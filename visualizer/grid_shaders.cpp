// Builds the grid's rain-in and simple programs (and through the maze, its program), and
// releases the grid's GL objects at the phase switch.

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/gl_program.h"
#include "common/globals.h"
#include "visualizer/grid_frame.h"
#include "visualizer/shaders/grid_shaders.h"
#include "visualizer/visualizer.h"

GLuint simpleShaderProgram = 0;  // built and checked at start-up; no frame draws with it
// After buildGridPrograms, entries 0 to 3 hold the simple program's model, view, projection and
// time, entries 4 to 8 hold the rain-in program's isAlive to morphProgress, and entry 9 holds its
// effectType again.
GLint uniforms[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Compiles one stage; prints `failedToCreate` or `compileFailed` (with the log) on failure.
bool compileStage(GLenum stage, const char* source, GLuint& shader, const char* failedToCreate,
                  const char* compileFailed) {
    // A zero shader after a failure means the stage object was never created. Otherwise
    // compilation failed, and `compileFailed`, a printf format with one %s, gets the log.
    std::string log;
    if (compileShaderStage(stage, source, shader, log)) return true;
    if (shader == 0) {
        std::printf("%s\n", failedToCreate);
    } else {
        std::printf(compileFailed, log.c_str());
    }
    return false;
}

// Creates, attaches and links; prints `failedToCreate` or `linkFailed` on failure.
bool linkProgram(GLuint& program, GLuint vertex, GLuint fragment, const char* failedToCreate,
                 const char* linkFailed) {
    // `program` keeps the new object even when linking fails, and both stages stay attached.
    program = glCreateProgram();
    if (program == 0) {
        std::printf("%s\n", failedToCreate);
        return false;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    std::string log;
    if (linkShaderProgram(program, log)) return true;
    std::printf(linkFailed, log.c_str());
    return false;
}

// All nine are looked up even after a miss, because each look-up runs before the && test, so the
// error line prints every location.
bool lookUpRainInUniforms() {
    static const char* const names[9] = {"model",      "view",           "projection",
                                         "time",       "isAlive",        "layerHeight",
                                         "effectType", "morphStartTime", "morphProgress"};
    glUseProgram(shaderProgram);
    bool found = true;
    for (int i = 0; i < 9; ++i) {
        uniforms[i] = glGetUniformLocation(shaderProgram, names[i]);
        found = found && uniforms[i] != -1;
    }
    if (found) return true;
    std::printf("Error: Failed to get uniform locations for rain-in shader program\n");
    std::printf(
        "Model: %d, View: %d, Projection: %d, Time: %d, isAlive: %d, layerHeight: %d, "
        "effectType: %d, morphStartTime: %d, morphProgress: %d\n",
        uniforms[0], uniforms[1], uniforms[2], uniforms[3], uniforms[4], uniforms[5], uniforms[6],
        uniforms[7], uniforms[8]);
    return false;
}

// Makes the simple program current and reuses entries 0 to 3 of `uniforms`.
bool lookUpSimpleUniforms() {
    glUseProgram(simpleShaderProgram);
    static const char* const names[4] = {"model", "view", "projection", "time"};
    bool found = true;
    for (int i = 0; i < 4; ++i) {
        uniforms[i] = glGetUniformLocation(simpleShaderProgram, names[i]);
        found = found && uniforms[i] != -1;
    }
    if (found) return true;
    std::printf("Error: Failed to get uniform locations for simple shader program\n");
    std::printf("Model: %d, View: %d, Projection: %d, Time: %d\n", uniforms[0], uniforms[1],
                uniforms[2], uniforms[3]);
    return false;
}

}  // namespace

// Both programs share one fragment stage; the stages are deleted only after both programs link and
// all thirteen locations are found.
bool buildGridPrograms(const char* rainVertexSource, const char* simpleVertexSource,
                       const char* fragmentSource) {
    GLuint rainVertex = 0, simpleVertex = 0, fragment = 0;
    if (!compileStage(GL_VERTEX_SHADER, rainVertexSource, rainVertex,
                      "Failed to create rain-in vertex shader",
                      "Rain-in vertex shader compilation failed: %s\n") ||
        !compileStage(GL_VERTEX_SHADER, simpleVertexSource, simpleVertex,
                      "Failed to create simple vertex shader",
                      "Simple vertex shader compilation failed: %s\n") ||
        !compileStage(GL_FRAGMENT_SHADER, fragmentSource, fragment,
                      "Failed to create fragment shader",
                      "Fragment shader compilation failed: %s\n")) {
        return false;
    }
    if (!linkProgram(shaderProgram, rainVertex, fragment, "Failed to create rain-in shader program",
                     "Rain-in shader program linking failed: %s\n") ||
        !linkProgram(simpleShaderProgram, simpleVertex, fragment,
                     "Failed to create simple shader program",
                     "Simple shader program linking failed: %s\n")) {
        return false;
    }
    // The simple program's look-up overwrites the first four entries on purpose.
    if (!lookUpRainInUniforms() || !lookUpSimpleUniforms()) return false;

    GLint lastStatus = GL_FALSE;
    // Linking has succeeded by here, so the debug line prints GL_TRUE, which is 1.
    glGetProgramiv(simpleShaderProgram, GL_LINK_STATUS, &lastStatus);
    // Deleting attached stages only flags them; GL frees them together with the programs.
    glDeleteShader(rainVertex);
    glDeleteShader(simpleVertex);
    glDeleteShader(fragment);
    glUseProgram(shaderProgram);
    std::printf("[DEBUG] Shader compile/link status: %d\n", lastStatus);

    // Fills the frame's location cache now, so prepareGridDraw finds it matching shaderProgram on
    // the first frame.
    lookUpGridFrameLocations(shaderProgram);
    uniforms[9] = glGetUniformLocation(shaderProgram, "effectType");
    if (uniforms[9] == -1)
        std::printf("Warning: Failed to get snowflake effectType uniform location\n");
    return true;
}

// A failed fast-path build is not fatal, since drawGridScene then uses the batched draw; a failed
// maze shader ends the process with status 1.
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

// Batch and fast objects are released first, then the programs and arrays. Zeroing the names
// afterwards makes prepareGridDraw refuse to draw.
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
