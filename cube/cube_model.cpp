// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 pieces of the cube on their lattice and the one piece mesh on the graphics card.

#include "cube/cube_model.h"

#include <cstdio>

#include "common/globals.h"
#include "cube/cube.h"
#include "cube/demo_state.h"

GLuint vao = 0, vbo = 0, ebo = 0;  // piece mesh; 0 when not created

namespace {

// Corners of a unit cube centred on the origin: the +z face first, then the -z face.
const glm::vec3 faceVertices[8] = {
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};

// Face f is indices 6f..6f+5 (byte offset 24f): +z, +x, -z, -x, +y, -y; CCW from outside.
const uint32_t cubeIndices[36] = {0, 1, 2, 2, 3, 0, 1, 5, 6, 6, 2, 1, 5, 4, 7, 7, 6, 5,
                                  4, 0, 3, 3, 7, 4, 3, 2, 6, 6, 7, 3, 4, 5, 1, 1, 0, 4};

constexpr int kFloatsPerVertex = 9;  // position, normal, colour

// Corners are shared between faces, so each carries one normal only; the shaders' lighting
// of the pieces lives with that.
void fillMeshVertices(float* out) {
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 normal = i < 4 ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
        float* v = out + i * kFloatsPerVertex;
        v[0] = faceVertices[i].x, v[1] = faceVertices[i].y, v[2] = faceVertices[i].z;
        v[3] = normal.x, v[4] = normal.y, v[5] = normal.z;
        v[6] = v[7] = v[8] = 1.0f;
    }
}

}  // namespace

void createStaticMesh(const void* vertices, GLsizeiptr vertexBytes, const uint32_t* indices,
                      GLsizeiptr indexBytes, GLuint& vertexArray, GLuint& vertexBuffer,
                      GLuint& elementBuffer) {
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &elementBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);  // recorded in the vertex array
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
}

bool initBuffersRubik() {
    std::printf("Debug: Creating buffers...\n");
    float vertices[8 * kFloatsPerVertex];
    fillMeshVertices(vertices);
    createStaticMesh(vertices, sizeof(vertices), cubeIndices, sizeof(cubeIndices), vao, vbo, ebo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    for (GLuint location = 0; location < 3; ++location) {
        glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(location * 3 * sizeof(float)));
        glEnableVertexAttribArray(location);
    }
    initCubes();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    std::printf("Debug: Buffers created successfully\n");
    return true;
}

void initCubes() {
    std::printf("Debug: Initializing cubes...\n");
    cubes.clear();
    const float spacing = 1.1f + params.pieceGap;  // 0.15 units of gap between 1.0-unit pieces
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                CubeFace piece;
                piece.position = glm::vec3(float(i), float(j), float(k)) * spacing;
                piece.gridX = i, piece.gridY = j, piece.gridZ = k;
                cubes.push_back(piece);
            }
        }
    }
    initOriginalPositions();
    std::printf("Debug: Created %zu cubes\n", cubes.size());
}

glm::vec3 cubeCentroid() {
    if (cubes.empty()) return glm::vec3(0.0f);
    glm::vec3 sum(0.0f);
    for (const CubeFace& piece : cubes) sum += piece.position;
    return sum / float(cubes.size());
}
