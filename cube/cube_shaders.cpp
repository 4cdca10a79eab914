// SPDX-License-Identifier: GPL-3.0-or-later
// Building the cube program (vertex, geometry, fragment) and, after it, the floor program.

#include <cstdio>
#include <string>

#include "common/gl_program.h"
#include "common/globals.h"
#include "cube/cube.h"
#include "cube/rendering.h"
#include "cube/shaders/cube_shaders.h"

bool initShadersRubik() {
    std::printf("Debug: Creating shaders...\n");
    std::string log;
    // Each stage pairs its source with the message format for its failure. The cube program is
    // linked into shaderProgram.
    if (!buildProgram({{GL_VERTEX_SHADER, vertexShaderSourceRubik,
                        "Error: Vertex shader compilation failed: %s\n"},
                       {GL_GEOMETRY_SHADER, geometryShaderSourceRubik,
                        "Error: Geometry shader compilation failed: %s\n"},
                       {GL_FRAGMENT_SHADER, fragmentShaderSourceRubik,
                        "Error: Fragment shader compilation failed: %s\n"}},
                      {"Error: Shader program linking failed: %s\n"}, shaderProgram, log)) {
        return false;
    }
    // The floor program is tried only after the cube program links. A failure of either returns
    // false.
    if (!initMirrorShader()) {
        std::printf("Error: Failed to initialize mirror shader\n");
        return false;
    }
    std::printf("Debug: Shaders created successfully\n");
    return true;
}
