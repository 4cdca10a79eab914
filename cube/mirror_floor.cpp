// SPDX-License-Identifier: GPL-3.0-or-later
// The mirror floor: its program and its 24 x 24 quad in the plane y = 0.

#include "common/gl_program.h"
#include "cube/cube_model.h"
#include "cube/rendering.h"
#include "cube/shaders/mirror_shaders.h"

// ---- State ----------------------------------------------------------------------
GLuint mirrorShaderProgram = 0;                   // floor program; 0 until built
// These names are also defined in cube/pending_scene.cpp, so a program can link only one of the
// two files.
GLuint floorVAO = 0, floorVBO = 0, floorEBO = 0;  // floor quad; 0 until built

namespace {

// Position, normal, texture coordinate; the quad winds counter-clockwise seen from above.
const float floorVertices[4 * 8] = {-12.0f, 0.0f, 12.0f,  0.0f, 1.0f, 0.0f, 0.0f, 0.0f,  //
                                    12.0f,  0.0f, 12.0f,  0.0f, 1.0f, 0.0f, 1.0f, 0.0f,  //
                                    12.0f,  0.0f, -12.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f,  //
                                    -12.0f, 0.0f, -12.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
// Two triangles, 0-1-2 and 2-3-0, share the diagonal from corner 2 to corner 0.
const uint32_t floorIndices[6] = {0, 1, 2, 2, 3, 0};

}  // namespace

// The outcome of compiling both shaders and linking them into mirrorShaderProgram comes from
// buildProgram. Each stage has its own error message format.
bool initMirrorShader() {
    std::string log;
    return buildProgram({{GL_VERTEX_SHADER, mirrorVertexShaderSource,
                          "Error: Mirror vertex shader compilation failed: %s\n"},
                         {GL_FRAGMENT_SHADER, mirrorFragmentShaderSource,
                          "Error: Mirror fragment shader compilation failed: %s\n"}},
                        {"Error: Mirror shader program linking failed: %s\n"}, mirrorShaderProgram,
                        log);
}

// The attribute pointers below are recorded into whatever vertex array and buffer are bound, so
// they depend on createStaticMesh leaving floorVAO and floorVBO bound.
bool initMirrorFloor() {
    createStaticMesh(floorVertices, sizeof(floorVertices), floorIndices, sizeof(floorIndices),
                     floorVAO, floorVBO, floorEBO);
    // The stride is 32 bytes per vertex. The normal starts after 3 floats (12 bytes) and the
    // texture coordinate after 6 (24 bytes).
    const GLsizei stride = 8 * sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    for (GLuint location = 0; location < 3; ++location) glEnableVertexAttribArray(location);
    // Unbinding keeps later attribute calls from changing the floor's vertex array.
    glBindVertexArray(0);
    return true;
}
