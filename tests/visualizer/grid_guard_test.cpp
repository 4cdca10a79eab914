// SPDX-License-Identifier: GPL-3.0-or-later
// The batched grid frame shows the literal per-pixel frame's picture: same state, both
// renderers, compared pixel by pixel; a failing case leaves its diff image in test-artifacts/.

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/gl_context.h"
#include "tests/visualizer/grid_fixture.h"
#include "tests/visualizer/literal_grid_frame.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

GridState& grid = wholeGrid();

constexpr int kWidth = 800, kHeight = 500;

// As the program draws: depth testing on, culling off.
bool drawLikeTheProgram(bool (*drawScene)(const GridState&)) {
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    const bool drawn = drawScene(grid);
    glFinish();
    return drawn;
}

RgbImage render(bool (*drawScene)(const GridState&)) {
    EXPECT_TRUE(drawLikeTheProgram(drawScene));
    return readFramebuffer(kWidth, kHeight);
}

struct Comparison {
    double closeShare;  // pixels whose channels all lie within 2/255
    double farShare;    // pixels with a channel off by more than 16/255
    int largest;        // largest channel difference, /255
};

Comparison compare(const RgbImage& a, const RgbImage& b) {
    int close = 0, far = 0, largest = 0;
    const int count = a.width * a.height;
    for (int p = 0; p < count; ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a.rgb[3 * p + c] - b.rgb[3 * p + c]));
        if (worst <= 2) ++close;
        if (worst > 16) ++far;
        largest = std::max(largest, worst);
    }
    return {static_cast<double>(close) / count, static_cast<double>(far) / count, largest};
}

// Differences scaled by 16 so a one-level slip shows; top row first.
void saveDiffImage(const RgbImage& a, const RgbImage& b, const std::string& name) {
    const std::string dir = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::FILE* file = std::fopen((dir + "/" + name + ".ppm").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = a.height - 1; y >= 0; --y) {
        for (int x = 0; x < a.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::fputc(std::min(255, 16 * std::abs(a.at(x, y)[c] - b.at(x, y)[c])), file);
            }
        }
    }
    std::fclose(file);
}

class GridGuard : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setUpWholeGrid(); }
    void TearDown() override {
        grid.snowflakeEffects.clear();
        grid.snowParticles.clear();
        initLayers(grid);
    }
};

void expectSamePicture(float time, int effects, const std::string& path) {
    setFixedGridState(grid, time, effects);
    const RgbImage literal = render(drawGridSceneLiterally);
    const RgbImage batched = render(drawGridScene);
    const Comparison result = compare(literal, batched);
    const std::string name = "grid_guard_" + path + "_" +
                             std::to_string(static_cast<int>(time * 10)) + "ds_" +
                             std::to_string(effects) + "fx";
    // A few far-off pixels are allowed: overlapping falling squares at equal depth can swap
    // with an equally exact but different evaluation order. A wrong pattern, camera or colour
    // moves far more than 0.02 % of the picture.
    EXPECT_GE(result.closeShare, 0.995) << name;
    EXPECT_LE(result.farShare, 0.0002) << name << ", largest difference " << result.largest;
    if (result.closeShare < 0.995 || result.farShare > 0.0002) {
        saveDiffImage(literal, batched, name);
    }
}

TEST_F(GridGuard, BatchedFrameMatchesTheLiteralFrame) {
    ASSERT_TRUE(gridFastPathsReady());
    for (float time : {1.0f, 6.0f, 12.5f, 23.0f, 26.0f, 40.0f, 50.0f}) {
        for (int effects : {0, 3, 16}) expectSamePicture(time, effects, "fast");
    }
}

// The fast frame's passes render into targets of their own; they must hand back the
// framebuffer, viewport and depth test the frame is drawn with, so a frame drawn into an
// offscreen framebuffer shows there what the window shows.
TEST_F(GridGuard, FastFrameLandsInTheFramebufferItIsDrawnInto) {
    ASSERT_TRUE(gridFastPathsReady());
    GLuint renderbuffers[2] = {}, framebuffer = 0;
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (float time : {6.0f, 30.0f}) {  // the rain-in and the corner path
        setFixedGridState(grid, time, 16);
        const RgbImage onWindow = render(drawGridScene);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        ASSERT_TRUE(drawLikeTheProgram(drawGridScene));
        GLint bound = 0, viewport[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(bound, static_cast<GLint>(framebuffer)) << time;
        EXPECT_EQ(viewport[2], kWidth) << time;
        EXPECT_EQ(viewport[3], kHeight) << time;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << time;
        RgbImage offscreen = onWindow;
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, offscreen.rgb.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The window is rasterized upside down, so edge and depth ties may fall the other way
        // on a few hundred pixels; a lost frame would differ almost everywhere.
        EXPECT_GE(compare(onWindow, offscreen).closeShare, 0.995) << time;
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
}

// Where the fast paths cannot be built, the frame shades every vertex in one draw instead.
TEST_F(GridGuard, WithoutTheFastPathsTheBatchedFrameStillMatches) {
    releaseGridFastObjects();
    for (float time : {6.0f, 26.0f}) expectSamePicture(time, 16, "per_vertex");
    EXPECT_TRUE(buildGridFastPrograms());
}

// The guard only means something if the per-pixel state shows: heights, cells and flake
// patterns each change the picture the batched frame draws. At 20 s the grid lies flat under
// the resting camera (the strip, once formed, no longer shows heights); flakes are small, so
// any change of a few hundred pixels counts.
TEST_F(GridGuard, PerPixelStateAndFlakePatternsShowInTheBatchedFrame) {
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"layer heights", [] { initLayers(grid); }},
        {"life cells", [] { grid.gameOfLifeState.assign(grid.gameOfLifeState.size(), false); }},
        {"flake patterns",
         [] {
             for (SnowParticle& f : grid.snowParticles) f.effectType = 3 - f.effectType;
         }},
    };
    for (const Case& c : cases) {
        setFixedGridState(grid, 20.0f, 3);
        const RgbImage before = render(drawGridScene);
        c.change();
        const RgbImage after = render(drawGridScene);
        EXPECT_LT(compare(before, after).closeShare, 0.9995) << c.what;
    }
}

}  // namespace
