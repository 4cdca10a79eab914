// SPDX-License-Identifier: GPL-3.0-or-later
// The effects' GL objects under Xvfb: the maze program and drawing, the maze and snow buffers.

#include <gtest/gtest.h>
#include <string>

#include "tests/support/gl_context.h"
#include "tests/visualizer/vertex_layout_expectations.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/shaders/shaders.h"

namespace {

// One state is shared by every test. It is initialised once in SetUpTestSuite, and later tests
// reset mazeGrid themselves before drawing.
GridState grid;  // the state the buffers and draws under test read

constexpr int kWidth = 800, kHeight = 500;

// The buffer is bound only to read its size and usage, then unbound so later tests see no stray
// binding.
void expectBuffer(GLuint vbo, GLint bytes) {
    GLint size = 0, usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, bytes);
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
}

// The GL context and buffers are created once for the suite. Stdout is captured only around the
// maze initialisation, so the announce line can be compared whole.
class EffectsGl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ensureGlContext(kWidth, kHeight);
        testing::internal::CaptureStdout();
        initGameOfLife(grid);
        plantMazeSeeds(grid);
        initMazeBuffers();
        initStdout = testing::internal::GetCapturedStdout();
        // The shader is built after the capture ends, so its output cannot leak into initStdout.
        ASSERT_TRUE(initMazeShader());
        initSnowBuffers();
    }
    static std::string initStdout;
};
std::string EffectsGl::initStdout;

TEST_F(EffectsGl, MazeBuffersAreAnnouncedAndLaidOutWithoutTheIndex) {
    EXPECT_NE(mazeVertexArray(), 0u);
    EXPECT_EQ(initStdout, "Maze VAO: " + std::to_string(mazeVertexArray()) +
                              ", VBO: " + std::to_string(mazeVertexBuffer()) + "\n");
    EXPECT_EQ(grid.gameOfLifeState.size(), 4000u);
    EXPECT_EQ(grid.mazeGrid.size(), 1000u);
    EXPECT_EQ(grid.growthPoints.size(), 5u);
    expectBuffer(mazeVertexBuffer(), 320000);
    expectVertexDataLayout(mazeVertexArray(), mazeVertexBuffer(),
                           {{0, 3, 0}, {1, 3, 12}, {2, 1, 24}}, 3);
}

TEST_F(EffectsGl, SnowBufferHoldsEighteenHundredVerticesOfTheSharedLayout) {
    EXPECT_NE(snowVertexArray(), 0u);
    // 57600 bytes hold 1800 vertices of 32 bytes each, which is eight floats: 3 + 3 + 1 + 1.
    expectBuffer(snowVertexBuffer(), 57600);
    expectVertexDataLayout(snowVertexArray(), snowVertexBuffer(),
                           {{0, 3, 0}, {1, 3, 12}, {2, 1, 24}, {3, 1, 28}}, 0);
    // At least 400 entries must be reserved for the snowflake vertex list.
    EXPECT_GE(snowflakeVertices().capacity(), 400u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EffectsGl, MazeProgramHasItsUniformsAndAttributes) {
    ASSERT_NE(mazeProgram(), 0u);
    for (const char* name : {"model", "view", "projection"})
        EXPECT_GE(glGetUniformLocation(mazeProgram(), name), 0) << name;
    EXPECT_EQ(glGetAttribLocation(mazeProgram(), "aPos"), 0);
    EXPECT_EQ(glGetAttribLocation(mazeProgram(), "aColor"), 1);
}

// Three failure steps are exercised: a broken vertex shader, a broken fragment shader, and a
// fragment input of type vec4 that the link step rejects.
TEST_F(EffectsGl, BrokenMazeSourcesReportTheFailingStep) {
    const char* broken = "#version 330 core\nvoid main() { undeclared = 1.0; }\n";
    const char* wantsVec4 =
        "#version 330 core\nin vec4 Color;\nout vec4 FragColor;\n"
        "void main() { FragColor = Color; }\n";
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* message;
    };
    const Case cases[] = {
        {broken, mazeFragmentShaderSource, "Maze vertex shader compilation failed: "},
        {mazeVertexShaderSource, broken, "Maze fragment shader compilation failed: "},
        {mazeVertexShaderSource, wantsVec4, "Maze shader program linking failed: "},
    };
    // The working program is kept so it can be reinstated once the failed builds are done.
    const GLuint working = mazeProgram();
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(buildMazeProgram(c.vertex, c.fragment));
        const std::string out = testing::internal::GetCapturedStdout();
        // The message must start the output, checked with rfind at position 0, and the driver's
        // log must follow it.
        EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
        EXPECT_GT(out.size(), std::string(c.message).size() + 1) << "the driver's log follows";
    }
    replaceMazeProgram(working);
    // This discards any error flag left by the failed builds, so later GL_NO_ERROR checks start
    // clean.
    glGetError();
}

// Draws the maze into a black frame at `time`; returns what was printed.
std::string drawMazeAt(float time) {
    // Every draw starts from a black frame with depth testing on, so white pixels can only come
    // from the maze.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    grid.time = time;
    testing::internal::CaptureStdout();
    drawMazeBackground(grid);
    return testing::internal::GetCapturedStdout();
}

// A 3×3 neighbourhood tolerates lines rasterised one pixel off. A pixel counts as white only when
// all three channels exceed 200.
bool anyWhiteNear(const RgbImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const unsigned char* p = image.at(x + dx, y + dy);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) return true;
        }
    return false;
}

TEST_F(EffectsGl, VisitedCellIsDrawnAsWhiteWallsFromTwentyTwoSecondsOn) {
    grid.mazeGrid.assign(1000, MazeCell{});
    // Mapped to the 800×500 window, NDC x 0 and 0.05 become pixel columns 400 and 420, and y ±0.04
    // becomes rows 240 and 260. The probes below check those four walls, the empty centre at
    // column 410, and two points outside.
    grid.mazeGrid[12 * 40 + 20].visited = true;  // box from (0, -0.04) to (0.05, 0.04) in NDC

    // At 21.9 s nothing is printed or drawn, so the maze appears only from 22 s on.
    EXPECT_EQ(drawMazeAt(21.9f), "");
    RgbImage before = readFramebuffer(kWidth, kHeight);
    EXPECT_FALSE(anyWhiteNear(before, 400, 250));

    EXPECT_EQ(drawMazeAt(22.0f), "Generated 8 maze lines\n");
    const RgbImage image = readFramebuffer(kWidth, kHeight);
    struct Probe {
        int x, y;
        bool white;
    };
    for (Probe p : {Probe{400, 250, true},
                    {420, 250, true},
                    {410, 240, true},
                    {410, 260, true},
                    {410, 250, false},
                    {100, 100, false},
                    {430, 250, false}}) {
        EXPECT_EQ(anyWhiteNear(image, p.x, p.y), p.white) << p.x << "," << p.y;
    }
    // Drawing leaves depth testing on and the grid rain program bound.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(static_cast<GLuint>(program), gridRainInProgram());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EffectsGl, EmptyLatticePrintsZeroAndRestoresDepthTesting) {
    grid.mazeGrid.assign(1000, MazeCell{});
    glDisable(GL_DEPTH_TEST);
    // Depth testing is restored even though zero lines were generated and it was off beforehand.
    EXPECT_EQ(drawMazeAt(30.0f), "Generated 0 maze lines\n");
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(EffectsGl, GrowingMazeFillsTheScreenWithLines) {
    grid.mazeGrid.assign(1000, MazeCell{});
    grid.time = 23.0f;
    // Four hundred updates at 23 s grow the maze until the lattice yields 4004 lines.
    for (int frame = 0; frame < 400; ++frame) updateMazeBackground(grid);
    EXPECT_EQ(drawMazeAt(23.0f), "Generated 4004 maze lines\n");
    // Every tenth of the window in both directions holds some of the lattice's lines.
    const RgbImage image = readFramebuffer(kWidth, kHeight);
    // The window is split into 10×10 tiles of 80×50 pixels, and each tile must contain a white
    // pixel.
    for (int tileY = 0; tileY < 10; ++tileY) {
        for (int tileX = 0; tileX < 10; ++tileX) {
            int white = 0;
            for (int y = tileY * kHeight / 10; y < (tileY + 1) * kHeight / 10; ++y)
                for (int x = tileX * kWidth / 10; x < (tileX + 1) * kWidth / 10; ++x)
                    white += image.at(x, y)[0] > 200;
            EXPECT_GT(white, 0) << "tile " << tileX << "," << tileY;
        }
    }
    // Redrawing a frame later gives the same line count, so drawing itself adds no lines.
    EXPECT_EQ(drawMazeAt(23.016f), "Generated 4004 maze lines\n");
}

}  // namespace
