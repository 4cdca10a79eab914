// Building the cube program (vertex, geometry, fragment) and, after it, the floor program.

#include <cstdio>
#include <string>

#include "common/gl_program.h"
#include "common/globals.h"
#include "cube/cube.h"
#include "cube/rendering.h"
#include "cube/shaders/cube_shaders.h"

namespace {

struct StageSource {
    GLenum stage;
    const char* source;
    const char* failureFormat;
};

const StageSource cubeStages[3] = {
    {GL_VERTEX_SHADER, vertexShaderSourceRubik, "Error: Vertex shader compilation failed: %s\n"},
    {GL_GEOMETRY_SHADER, geometryShaderSourceRubik,
     "Error: Geometry shader compilation failed: %s\n"},
    {GL_FRAGMENT_SHADER, fragmentShaderSourceRubik,
     "Error: Fragment shader compilation failed: %s\n"}};

}  // namespace

bool initShadersRubik() {
    std::printf("Debug: Creating shaders...\n");
    std::string log;
    GLuint shaders[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!compileShaderStage(cubeStages[i].stage, cubeStages[i].source, shaders[i], log)) {
            std::printf(cubeStages[i].failureFormat, log.c_str());
            return false;
        }
    }
    shaderProgram = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(shaderProgram, shader);
    if (!linkShaderProgram(shaderProgram, log)) {
        std::printf("Error: Shader program linking failed: %s\n", log.c_str());
        return false;
    }
    for (GLuint shader : shaders) glDeleteShader(shader);
    if (!initMirrorShader()) {
        std::printf("Error: Failed to initialize mirror shader\n");
        return false;
    }
    std::printf("Debug: Shaders created successfully\n");
    return true;
}
