// SPDX-License-Identifier: GPL-3.0-or-later
// The phase switch's release: every GL object the grid made goes, once, and nothing the cube
// made beside it.

#include <gtest/gtest.h>

#include "tests/support/gl_context.h"
#include "tests/visualizer/grid_fixture.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/visualizer.h"

namespace {

GridState& grid = wholeGrid();

TEST(GridRelease, ReleasesEveryGridObjectAndNothingElseEvenTwice) {
    setUpWholeGrid();
    grid.time = 30.0f;  // the maze and the flakes draw too
    testing::internal::CaptureStdout();
    ASSERT_TRUE(drawGridFrame(grid));
    testing::internal::GetCapturedStdout();
    const GLuint programs[] = {gridRainInProgram(), mazeProgram()};
    const GLuint arrays[] = {gridVertexArray(), snowVertexArray(), mazeVertexArray()};
    const GLuint buffers[] = {gridVertexBuffer(), snowVertexBuffer(), mazeVertexBuffer()};

    // The cube sets up before the release or after it: a program before, more after, which
    // may take the names the first release freed.
    const char* const vertexSource =
        "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* const fragmentSource =
        "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0); }\n";
    const GLuint cubeProgram = buildTestProgram(vertexSource, fragmentSource);
    glUseProgram(cubeProgram);
    releaseGridObjects();
    const GLuint laterProgram = buildTestProgram(vertexSource, fragmentSource);
    GLuint cubeArray = 0, cubeBuffer = 0;
    glGenVertexArrays(1, &cubeArray);
    glGenBuffers(1, &cubeBuffer);
    glBindVertexArray(cubeArray);
    glBindBuffer(GL_ARRAY_BUFFER, cubeBuffer);
    releaseGridObjects();

    const auto reused = [&](GLuint name) {
        return name == cubeProgram || name == laterProgram || name == cubeArray ||
               name == cubeBuffer;
    };
    for (GLuint program : programs)
        EXPECT_TRUE(reused(program) || !glIsProgram(program)) << program;
    for (GLuint array : arrays) EXPECT_TRUE(reused(array) || !glIsVertexArray(array)) << array;
    for (GLuint buffer : buffers) EXPECT_TRUE(reused(buffer) || !glIsBuffer(buffer)) << buffer;
    EXPECT_EQ(gridRainInProgram() | mazeProgram() | gridVertexArray() | snowVertexArray() |
                  mazeVertexArray() | gridVertexBuffer() | snowVertexBuffer() | mazeVertexBuffer(),
              0u);
    EXPECT_FALSE(gridFastPathsReady());
    EXPECT_TRUE(glIsProgram(cubeProgram));
    EXPECT_TRUE(glIsProgram(laterProgram));
    EXPECT_TRUE(glIsVertexArray(cubeArray));
    EXPECT_TRUE(glIsBuffer(cubeBuffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
