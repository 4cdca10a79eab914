// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the cube demo keeps on the graphics card: the cube program, then the mirror
// floor's program, the one piece mesh every piece and paddle is drawn from, the floor quad;
// and their release. The cube creates and releases only these, so the switch does not depend
// on when the first phase releases its own objects.

#include "cube/scene_objects.h"

#include <cstdint>
#include <string>

#include "common/gl_program.h"
#include "common/log.h"
#include "cube/cube.h"
#include "cube/shaders/cube_shaders.h"
#include "cube/shaders/mirror_shaders.h"

namespace {

// ---- State ------------------------------------------------------------------------------
CubeSceneObjects scene;  // one instance; all 0 until the switch builds it

// ---- Piece mesh -------------------------------------------------------------------------
// Corners of a unit cube centred on the origin: the +z face first, then the -z face.
const glm::vec3 kPieceCorners[8] = {
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};

// Face f is indices 6f..6f+5: +z, +x, -z, -x, +y, -y; CCW from outside.
const uint32_t kPieceIndices[kPieceFaceCount * kIndicesPerFace] = {
    0, 1, 2, 2, 3, 0, 1, 5, 6, 6, 2, 1, 5, 4, 7, 7, 6, 5,
    4, 0, 3, 3, 7, 4, 3, 2, 6, 6, 7, 3, 4, 5, 1, 1, 0, 4};

constexpr int kPieceFloatsPerVertex = 9;  // position, normal, colour

// Corners are shared between faces, so each carries one normal only; the shaders' lighting
// of the pieces lives with that.
void fillPieceVertices(float* out) {
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 normal = i < 4 ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
        float* v = out + i * kPieceFloatsPerVertex;
        v[0] = kPieceCorners[i].x, v[1] = kPieceCorners[i].y, v[2] = kPieceCorners[i].z;
        v[3] = normal.x, v[4] = normal.y, v[5] = normal.z;
        v[6] = v[7] = v[8] = 1.0f;
    }
}

// ---- Floor mesh -------------------------------------------------------------------------
constexpr float kFloorHalf = 12.0f;       // the quad spans 24 x 24 units about the origin
constexpr int kFloorFloatsPerVertex = 8;  // position, normal, texture coordinate

// The quad winds counter-clockwise seen from above.
const float kFloorVertices[4 * kFloorFloatsPerVertex] = {
    -kFloorHalf, 0.0f, kFloorHalf,  0.0f, 1.0f, 0.0f, 0.0f, 0.0f,  //
    kFloorHalf,  0.0f, kFloorHalf,  0.0f, 1.0f, 0.0f, 1.0f, 0.0f,  //
    kFloorHalf,  0.0f, -kFloorHalf, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f,  //
    -kFloorHalf, 0.0f, -kFloorHalf, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
const uint32_t kFloorIndices[6] = {0, 1, 2, 2, 3, 0};

// ---- Building ---------------------------------------------------------------------------
// A vertex array with one static-draw vertex buffer and one element buffer; leaves the vertex
// array and the vertex buffer bound for the attribute declarations.
template <size_t kVertexFloats, size_t kIndices>
StaticMesh createStaticMesh(const float (&vertices)[kVertexFloats],
                            const uint32_t (&indices)[kIndices]) {
    StaticMesh mesh;
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &mesh.elementBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.elementBuffer);  // recorded in the vertex array
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    mesh.indexCount = static_cast<GLsizei>(kIndices);
    return mesh;
}

// Attribute `location` of `floats` floats, `offset` floats into a vertex of `stride` floats.
void declareAttribute(GLuint location, int floats, int offset, int stride) {
    glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, stride * sizeof(float),
                          reinterpret_cast<void*>(offset * sizeof(float)));
}

bool buildMirrorProgram() {
    std::string log;
    return buildProgram({{GL_VERTEX_SHADER, mirrorVertexShaderSource,
                          "Error: Mirror vertex shader compilation failed: %s\n"},
                         {GL_FRAGMENT_SHADER, mirrorFragmentShaderSource,
                          "Error: Mirror fragment shader compilation failed: %s\n"}},
                        {"Error: Mirror shader program linking failed: %s\n"},
                        scene.floorProgram.id, log);
}

// ---- Release ----------------------------------------------------------------------------
void releaseProgram(SceneProgram& program) {
    if (program.id != 0) glDeleteProgram(program.id);
    program = SceneProgram{};  // a new program may reuse the handle: its locations go too
}

void releaseMesh(StaticMesh& mesh) {
    if (mesh.vertexBuffer != 0) glDeleteBuffers(1, &mesh.vertexBuffer);
    if (mesh.elementBuffer != 0) glDeleteBuffers(1, &mesh.elementBuffer);
    if (mesh.vertexArray != 0) glDeleteVertexArrays(1, &mesh.vertexArray);
    mesh = StaticMesh{};
}

}  // namespace

const CubeSceneObjects& cubeSceneObjects() {
    return scene;
}

SceneProgram sceneProgramOf(GLuint program) {
    SceneProgram p;
    p.id = program;
    auto at = [program](const std::string& name) {
        return glGetUniformLocation(program, name.c_str());
    };
    p.model = at("model"), p.view = at("view"), p.projection = at("projection");
    p.time = at("time"), p.numLights = at("numLights"), p.viewPos = at("viewPos");
    p.faceColor = at("faceColor"), p.rubikCenter = at("rubikCenter");
    p.audioIntensity = at("audioIntensity"), p.morphFactor = at("morphFactor");
    for (int i = 0; i < kLightCount; ++i) {
        const std::string prefix = "lights[" + std::to_string(i) + "].";
        p.lights[i] = {at(prefix + "position"), at(prefix + "color"), at(prefix + "intensity")};
    }
    return p;
}

bool initShadersRubik() {
    logInfo("Debug: Creating shaders...\n");
    std::string log;
    if (!buildProgram({{GL_VERTEX_SHADER, vertexShaderSourceRubik,
                        "Error: Vertex shader compilation failed: %s\n"},
                       {GL_GEOMETRY_SHADER, geometryShaderSourceRubik,
                        "Error: Geometry shader compilation failed: %s\n"},
                       {GL_FRAGMENT_SHADER, fragmentShaderSourceRubik,
                        "Error: Fragment shader compilation failed: %s\n"}},
                      {"Error: Shader program linking failed: %s\n"}, scene.cubeProgram.id, log)) {
        return false;
    }
    scene.cubeProgram = sceneProgramOf(scene.cubeProgram.id);
    if (!buildMirrorProgram()) {
        logErrorTo(stdout, "Error: Failed to initialize mirror shader\n");
        return false;
    }
    scene.floorProgram = sceneProgramOf(scene.floorProgram.id);
    logInfo("Debug: Shaders created successfully\n");
    return true;
}

bool initBuffersRubik() {
    logInfo("Debug: Creating buffers...\n");
    float vertices[8 * kPieceFloatsPerVertex];
    fillPieceVertices(vertices);
    scene.pieceMesh = createStaticMesh(vertices, kPieceIndices);
    for (GLuint location = 0; location < 3; ++location) {
        declareAttribute(location, 3, location * 3, kPieceFloatsPerVertex);
        glEnableVertexAttribArray(location);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    logInfo("Debug: Buffers created successfully\n");
    return true;
}

bool initMirrorFloor() {
    scene.floorMesh = createStaticMesh(kFloorVertices, kFloorIndices);
    declareAttribute(0, 3, 0, kFloorFloatsPerVertex);  // position
    declareAttribute(1, 3, 3, kFloorFloatsPerVertex);  // normal
    declareAttribute(2, 2, 6, kFloorFloatsPerVertex);  // texture coordinate
    for (GLuint location = 0; location < 3; ++location) glEnableVertexAttribArray(location);
    glBindVertexArray(0);
    return true;
}

void cleanup() {
    logInfo("Debug: Cleaning up resources...\n");
    releaseMesh(scene.pieceMesh);
    releaseProgram(scene.cubeProgram);
    releaseMesh(scene.floorMesh);
    releaseProgram(scene.floorProgram);
}
