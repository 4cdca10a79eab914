// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's vertex buffer as the GL holds it.

#include <gtest/gtest.h>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/visualizer/vertex_layout_expectations.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

// File-scope so the static suite setup fills it once and every test can compare the buffer against
// its pixels.
GridState grid;  // the state the buffers and draws under test read

class GridBuffer : public ::testing::Test {
  protected:
    // The GL context must exist before any buffer is made, and the pixels are set first because
    // the vertices' colour and brightness are checked against them.
    static void SetUpTestSuite() {
        ensureGlContext();
        initPixels(grid);
        initBuffers(grid);
    }
    // Reads one 32-byte record straight back from the GL buffer at byte offset index ×
    // sizeof(VertexData), then unbinds.
    static VertexData vertexAt(int index) {
        VertexData v{};
        glBindBuffer(GL_ARRAY_BUFFER, gridVertexBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, index * sizeof(VertexData), sizeof v, &v);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return v;
    }
};

TEST_F(GridBuffer, Holds256000VerticesOf32Bytes) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gridVertexBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // 320 × 200 = 64 000 pixels at four corner vertices each is 256 000 vertices; times 32 bytes
    // gives 8 192 000.
    EXPECT_EQ(size, 8192000);
}

TEST_F(GridBuffer, FirstAndLastVerticesSitWhereThePixelsAre) {
    const VertexData first = vertexAt(0);
    EXPECT_EQ(first.position[0], 0.0f);
    EXPECT_EQ(first.position[1], 1.0f);
    EXPECT_EQ(first.position[2], 0.0f);
    EXPECT_EQ(first.index, 0.0f);
    EXPECT_EQ(first.color[0], grid.pixels[0].color[0]);
    EXPECT_EQ(first.brightness, grid.pixels[0].brightness);

    // Vertex 255 999 is corner 3 of pixel 63 999, the cell at (319, 199).
    const VertexData last = vertexAt(255999);
    EXPECT_EQ(last.position[0], 319.0f);
    EXPECT_EQ(last.position[1], 199.0f);
    EXPECT_EQ(last.index, 63999.0f);
    EXPECT_EQ(last.brightness, grid.pixels[63999].brightness);
}

TEST_F(GridBuffer, CornersRunClockwiseFromTopLeft) {
    // 5 × 320 + 7 = 1607, so its vertices are 6428 to 6431; corner 0 is (x, y + 1), like the first
    // vertex's (0, 1).
    const int pixel = 5 * 320 + 7;  // x 7, y 5
    const float expected[4][2] = {{7, 6}, {8, 6}, {8, 5}, {7, 5}};
    for (int corner = 0; corner < 4; ++corner) {
        const VertexData v = vertexAt(4 * pixel + corner);
        EXPECT_EQ(v.position[0], expected[corner][0]) << corner;
        EXPECT_EQ(v.position[1], expected[corner][1]) << corner;
        EXPECT_EQ(v.index, static_cast<float>(pixel));
    }
}

TEST_F(GridBuffer, AttributeLayoutIsRecordedInTheVertexArray) {
    // Each triple is location, component count and byte offset: three floats at 0 and 12, single
    // floats at 24 and 28, filling the 32-byte stride.
    expectVertexDataLayout(gridVertexArray(), gridVertexBuffer(),
                           {{0, 3, 0}, {1, 3, 12}, {2, 1, 24}, {3, 1, 28}}, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
