// The grid's static vertex buffer and the 32-byte vertex shared by grid, snow and maze.
#pragma once

#include <GL/glew.h>
#include <cstddef>

struct VertexData {
    float position[3];  // location 0, aPos
    float color[3];     // location 1, aColor
    float brightness;   // location 2, aBrightness
    float index;        // location 3, aIndex: pixel index or particle number
};
static_assert(sizeof(VertexData) == 32, "the vertex layout is shared with the shaders");
static_assert(offsetof(VertexData, color) == 12 && offsetof(VertexData, brightness) == 24 &&
                  offsetof(VertexData, index) == 28,
              "attribute offsets are fixed");

constexpr int GRID_VERTICES = 256000;  // four corners per pixel

extern GLuint VAO;  // grid vertex array
extern GLuint VBO;  // grid vertex buffer, 8 192 000 bytes, never rewritten

// Points attributes 0..3 at the VertexData layout of the bound array buffer.
// `withIndex` false leaves attribute 3 disabled (the maze lines do not carry it).
void setVertexDataAttributes(bool withIndex);

// Builds VAO/VBO from `pixels`; leaves nothing bound.
void initBuffers();
