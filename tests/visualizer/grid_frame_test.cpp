// SPDX-License-Identifier: GPL-3.0-or-later
// The grid frame: uniforms it uploads, its early exits and error reports, the flake geometry.

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/gl_program.h"
#include "tests/support/gl_context.h"
#include "tests/visualizer/grid_fixture.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/visualizer.h"

namespace {

// The state setUpWholeGrid builds once; every test here draws it and must undo what it changes.
GridState& grid = wholeGrid();

class GridFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setUpWholeGrid(); }
    // Effects left by one test would otherwise be uploaded by every later frame.
    void TearDown() override { grid.snowflakeEffects.clear(); }
    // Reads back the value the last drawGridFrame left in the rain-in program, where uniform
    // values persist after the draw.
    static float uniformFloat(const char* name) {
        float value = 0.0f;
        glGetUniformfv(gridRainInProgram(), glGetUniformLocation(gridRainInProgram(), name),
                       &value);
        return value;
    }
    static int uniformInt(const char* name) {
        int value = 0;
        glGetUniformiv(gridRainInProgram(), glGetUniformLocation(gridRainInProgram(), name),
                       &value);
        return value;
    }
};

TEST_F(GridFrame, UploadsTheNewestSixteenEffectsOldestFirstAndAnUnclampedMorph) {
    grid.snowflakeEffects.clear();
    for (int i = 0; i < 20; ++i) {
        // Effect i has position (i, −i), radius 10 + i, pattern i mod 4 and blend 0.05 i.
        grid.snowflakeEffects.push_back(
            {{float(i), float(-i)}, 10.0f + i, i % 4, 0.05f * i, 40.0f});
    }
    grid.time = 40.0f;
    ASSERT_TRUE(drawGridFrame(grid));
    // The frame uploads the records as the last tick left them.
    ASSERT_EQ(grid.snowflakeEffects.size(), 20u);
    EXPECT_EQ(uniformInt("numEffects"), 16);
    // Slot s holds effect 4 + s: the four oldest are left out, the order kept.
    for (int slot : {0, 1, 15}) {
        const SnowflakeEffect& e = grid.snowflakeEffects[4 + slot];
        const std::string name = "effects[" + std::to_string(slot) + "].";
        float position[2] = {};
        glGetUniformfv(gridRainInProgram(),
                       glGetUniformLocation(gridRainInProgram(), (name + "position").c_str()),
                       position);
        EXPECT_EQ(position[0], e.position.x) << slot;
        EXPECT_EQ(position[1], e.position.y) << slot;
        EXPECT_EQ(uniformFloat((name + "radius").c_str()), e.radius) << slot;
        EXPECT_EQ(uniformInt((name + "effectType").c_str()), e.effectType) << slot;
        EXPECT_EQ(uniformFloat((name + "blend").c_str()), e.blend) << slot;
    }
    EXPECT_EQ(uniformInt("effects[15].effectType"), 3);  // effect 19
    // (40 − 22) / 12 = 1.5: the morph starts at 22 s, runs one unit per 12 s and is not capped at
    // 1.
    EXPECT_FLOAT_EQ(uniformFloat("morphProgress"), 1.5f);
    EXPECT_EQ(uniformFloat("morphStartTime"), 22.0f);
    // The distance from the centre (160, 100) to a corner of the 320 × 200 grid: √(160² + 100²) ≈
    // 188.68.
    EXPECT_EQ(uniformFloat("maxGridRadius"), 188.67963f);
    EXPECT_EQ(uniformFloat("time"), 40.0f);
}

// The time a frame takes is what passes until the next one starts: the swap and the
// renderer's threads that finish drawing after the draw calls return belong to it.
TEST_F(GridFrame, AFrameLastsUntilTheNextOneStarts) {
    grid.time = 30.0f;
    // Counted as a difference because earlier tests may already have recorded frames.
    const int before = gridFramesRecorded();
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(drawTimedGridFrame(grid));
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the swap, the tick
    }
    EXPECT_EQ(gridFramesRecorded(), before + 5);
    // With 120 ms between frame starts, a time measured from one start to the next cannot fall
    // below 120 ms.
    EXPECT_GE(medianGridFrameMilliseconds(), 120.0);
}

TEST_F(GridFrame, MorphProgressIsZeroUntilTheStartThenRisesPastOne) {
    struct Case {
        float time, progress;
    };
    // These match (time − 22) / 12, held at 0 before 22 s: 28 s gives 0.5, 46 s gives 2.
    for (Case c : {Case{0, 0}, {22, 0}, {28, 0.5f}, {34, 1}, {46, 2}}) {
        EXPECT_FLOAT_EQ(morphProgressAt(c.time), c.progress) << c.time;
    }
}

TEST_F(GridFrame, WithoutAProgramTheFrameEndsEarlyWithItsMessage) {
    // Returns the program it replaces; it is put back before the expectations so later tests draw
    // with the real one.
    const GLuint saved = replaceGridRainInProgram(0);
    grid.time = 1.0f;
    testing::internal::CaptureStdout();
    const bool drawn = drawGridFrame(grid);
    const std::string out = testing::internal::GetCapturedStdout();
    replaceGridRainInProgram(saved);
    EXPECT_FALSE(drawn);
    EXPECT_NE(out.find("Error: Shader program not initialized\n"), std::string::npos) << out;
}

TEST_F(GridFrame, AProgramWithoutTheGridUniformsEndsTheFrameEarly) {
    const char* vertexSource =
        "#version 330 core\nuniform mat4 model;\nlayout(location = 0) in vec3 aPos;\n"
        "void main() { gl_Position = model * vec4(aPos, 1.0); }\n";
    const char* fragmentSource =
        "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0); }\n";
    // Declares only a model uniform, so the frame's lookup of the grid uniforms fails and its
    // message names this program's id.
    const GLuint stranger = buildTestProgram(vertexSource, fragmentSource);
    // Stops before a possibly invalid id is swapped in.
    ASSERT_FALSE(HasFailure());

    const GLuint saved = replaceGridRainInProgram(stranger);
    grid.time = 1.0f;
    testing::internal::CaptureStdout();
    const bool drawn = drawGridFrame(grid);
    const std::string out = testing::internal::GetCapturedStdout();
    replaceGridRainInProgram(saved);
    EXPECT_FALSE(drawn);
    const std::string expected = "Error: Failed to get uniform locations for shader program " +
                                 std::to_string(stranger) + "\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    glDeleteProgram(stranger);
}

TEST_F(GridFrame, APendingGlErrorIsReportedAndTheFrameGoesOn) {
    grid.time = 1.0f;
    glEnable(0x7FFF);  // leaves GL_INVALID_ENUM pending
    testing::internal::CaptureStdout();
    const bool drawn = drawGridFrame(grid);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(drawn);
    // 1280 is GL_INVALID_ENUM; the test expects it reported at glUseProgram and not again at the
    // grid draw.
    EXPECT_NE(out.find("OpenGL error at glUseProgram: 1280\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("glDrawArrays grid"), std::string::npos) << out;
}

TEST_F(GridFrame, MoreFlakesThanTheSnowBufferHoldsDrawOnlyThoseItHolds) {
    const std::vector<SnowParticle> saved = grid.snowParticles;
    SnowParticle flake{};
    flake.x = 160.0f;
    flake.y = 100.0f;
    flake.z = 50.0f;
    flake.size = 3.0f;
    flake.alpha = 0.8f;
    // Five flakes more than the snow buffer holds.
    grid.snowParticles.assign(MAX_SNOW_PARTICLES + 5, flake);
    grid.time = 13.0f;
    // Clears any error left by earlier tests so the check after the frame sees only this frame's.
    glGetError();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(drawGridFrame(grid));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(out.find("OpenGL error"), std::string::npos) << out;
    grid.snowParticles = saved;
}

TEST_F(GridFrame, ProjectionFollowsTheWindowAndAMinimisedWindowKeepsIt) {
    struct Case {
        int width, height;
        float xScale, yScale;  // projection[0][0], projection[1][1]
    };
    // 0.7853982 is π/4, a 45° field of view; 1 / tan(22.5°) ≈ 2.4142.
    const float focal = 1.0f / std::tan(0.7853982f / 2.0f);
    // In this order: the 0 x 0 window keeps what the 800 x 500 one set.
    GridViewport viewport;
    // The x scale is focal / aspect, with 800 / 500 = 1.6; at height 0 the expected x scale is 0
    // while y stays focal.
    for (Case c : {Case{800, 500, focal / 1.6f, focal},
                   {0, 0, focal / 1.6f, focal},
                   {800, 0, 0.0f, focal},
                   {400, 400, focal, focal},
                   {1280, 800, focal / 1.6f, focal}}) {
        // The previous viewport is passed in because a 0 × 0 window keeps its projection.
        viewport = gridViewportFor(c.width, c.height, viewport);
        EXPECT_NEAR(viewport.projection[0][0], c.xScale, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(viewport.projection[1][1], c.yScale, 1e-5f) << c.width << "x" << c.height;
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(viewport.projection[k][k]));
        // 100 × focal ≈ 241.42, the distance at which the 45° view spans the grid's height of 200;
        // it is the same for every window.
        EXPECT_NEAR(viewport.baseCameraZ, 241.42136f, 1e-3f);
        // The width follows the window even where the projection is kept.
        EXPECT_EQ(viewport.width, c.width);
    }
}

TEST(SnowflakeGeometry, SixThinArmsPerFlakeAtItsDepth) {
    grid.snowParticles.clear();
    SnowParticle first{};
    first.x = 10.0f;
    first.y = 20.0f;
    first.z = 7.0f;
    first.size = 2.0f;
    first.spin = 0.0f;
    first.alpha = 0.8f;
    SnowParticle second = first;
    second.x = 100.0f;
    second.spin = 0.5f;
    grid.snowParticles = {first, second};
    buildSnowflakeVertices(grid.snowParticles);
    // 2 flakes × 6 arms × 3 vertices: the centre, then the two tip corners.
    ASSERT_EQ(snowflakeVertices().size(), 36u);
    const VertexData* arm = &snowflakeVertices()[0];
    EXPECT_EQ(arm[0].position[0], 10.0f);  // centre first
    EXPECT_EQ(arm[0].position[1], 20.0f);
    // Arm 0 points along +x: the tip (12, 20) with half-width 0.2 across it.
    EXPECT_NEAR(arm[1].position[0], 12.0f, 1e-5f);
    EXPECT_NEAR(arm[1].position[1], 20.2f, 1e-5f);
    EXPECT_NEAR(arm[2].position[1], 19.8f, 1e-5f);
    for (size_t v = 0; v < snowflakeVertices().size(); ++v) {
        const VertexData& d = snowflakeVertices()[v];
        EXPECT_EQ(d.position[2], 7.0f);
        EXPECT_EQ(d.color[0], 0.8f);
        EXPECT_EQ(d.color[2], 1.0f);
        EXPECT_EQ(d.brightness, 0.8f);
        // Each flake's 18 vertices carry its place in the particle list as their index.
        EXPECT_EQ(d.index, v < 18 ? 0.0f : 1.0f);
    }
    // Vertex 19 is the second flake's first tip corner: the unspun offset (2, 0.2) rotated by its
    // spin of 0.5.
    const VertexData& spunTip = snowflakeVertices()[18 + 1];
    EXPECT_NEAR(spunTip.position[0], 100.0f + 2.0f * std::cos(0.5f) - 0.2f * std::sin(0.5f), 1e-4f);
    // The grid is shared with the other tests.
    grid.snowParticles.clear();
}

}  // namespace
