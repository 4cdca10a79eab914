// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's vertex buffer: four corners per pixel, clockwise from (x, y + 1).

#include "visualizer/render/grid_renderer.h"

#include <vector>

#include "visualizer/effects/effects.h"

namespace {
// Both names stay 0 until initBuffers runs and return to 0 after releaseGridBuffers.
struct GridBuffers {
    GLuint vao = 0;  // grid vertex array, attributes 0..3
    GLuint vbo = 0;  // GRID_VERTICES vertices, static
};
GridBuffers buffers;
}  // namespace

// Records into the bound vertex array attributes 0 to 2 (position, colour, brightness) from the
// VertexData fields of the buffer bound to GL_ARRAY_BUFFER, plus attribute 3 (index) when
// withIndex is true; both must be bound first.
void setVertexDataAttributes(bool withIndex) {
    const GLsizei stride = sizeof(VertexData);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(VertexData, position)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(VertexData, color)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(VertexData, brightness)));
    glEnableVertexAttribArray(2);
    if (withIndex) {
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(VertexData, index)));
        glEnableVertexAttribArray(3);
    }
}

// Needs grid.pixels to hold GRID_PIXELS entries; colour and brightness are copied in once, so
// later pixel changes never reach this static buffer.
void initBuffers(const GridState& grid) {
    glGenVertexArrays(1, &buffers.vao);
    glBindVertexArray(buffers.vao);
    glGenBuffers(1, &buffers.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);

    std::vector<VertexData> vertices;
    vertices.reserve(GRID_VERTICES);
    for (int y = 0; y < GRID_HEIGHT; ++y) {
        for (int x = 0; x < GRID_WIDTH; ++x) {
            // Pixel i's four corners become vertices 4i to 4i+3, the layout the grid index buffer
            // assumes: pixel (2, 1) is i = 322, corners (2, 2), (3, 2), (3, 1), (2, 1) at vertices
            // 1288 to 1291.
            const int i = y * GRID_WIDTH + x;
            const Pixel& p = grid.pixels[i];
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float corners[4][2] = {{fx, fy + 1}, {fx + 1, fy + 1}, {fx + 1, fy}, {fx, fy}};
            for (const auto& corner : corners) {
                vertices.push_back({{corner[0], corner[1], 0.0f},
                                    {p.color[0], p.color[1], p.color[2]},
                                    p.brightness,
                                    static_cast<float>(i)});
            }
        }
    }
    glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(VertexData), vertices.data(),
                 GL_STATIC_DRAW);
    // Called while both the vertex array and the buffer are bound, so the array records this
    // buffer for every attribute.
    setVertexDataAttributes(true);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

GLuint gridVertexArray() {
    return buffers.vao;
}

GLuint gridVertexBuffer() {
    return buffers.vbo;
}

void releaseGridBuffers() {
    glDeleteVertexArrays(1, &buffers.vao);  // zero names are skipped: safe to call twice
    glDeleteBuffers(1, &buffers.vbo);
    buffers = GridBuffers{};
}
