// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel grid's start-up values.

#include <gtest/gtest.h>
#include <cmath>

#include "visualizer/effects/effects.h"

namespace {
// This state is refilled by initPixels in every test.
GridState grid;  // the state the start-up fills
}  // namespace

TEST(PixelGrid, HoldsExactly64000PixelsWhateverItHeldBefore) {
    // The starting sizes are empty, smaller and larger, so initPixels must both grow and shrink
    // the vector to 320 × 200 = 64000. The 9.0 fill would show through on any pixel left
    // unwritten.
    for (size_t before : {size_t{0}, size_t{10}, size_t{70000}}) {
        grid.pixels.assign(before, Pixel{{9.0f, 9.0f, 9.0f}, 9.0f});
        initPixels(grid);
        ASSERT_EQ(grid.pixels.size(), 64000u);
        EXPECT_EQ(grid.pixels.back().color[1], 0.0f);
        EXPECT_LE(grid.pixels.back().brightness, 1.0f);
    }
}

TEST(PixelGrid, OriginIsMidRedAndGreenBlueStayZero) {
    initPixels(grid);
    // At (0, 0) all three sines are sin 0, so the value is (0 / 3 + 1) * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(grid.pixels[0].color[0], 0.5f);
    for (const Pixel& p : grid.pixels) {
        ASSERT_EQ(p.color[1], 0.0f);
        ASSERT_EQ(p.color[2], 0.0f);
        ASSERT_GE(p.color[0], 0.0f);
        ASSERT_LE(p.color[0], 1.0f);
    }
}

TEST(PixelGrid, BrightnessStaysWithinRangeAndVaries) {
    initPixels(grid);
    float lowest = 2.0f, highest = 0.0f;
    for (const Pixel& p : grid.pixels) {
        lowest = std::min(lowest, p.brightness);
        highest = std::max(highest, p.brightness);
    }
    EXPECT_GE(lowest, 0.7f);
    EXPECT_LE(highest, 1.0f);
    // With 64000 draws over 0.7..1.0, the chance that none lands in the lowest 0.01 is
    // (29/30)^64000, which is negligible.
    EXPECT_LT(lowest, 0.71f);  // 64000 uniform draws reach both ends
    EXPECT_GT(highest, 0.99f);
}

TEST(PixelGrid, WaveMatchesTheFormulaAtSamplePixels) {
    initPixels(grid);
    // Values worked out by hand in double precision from the wave's definition.
    struct Case {
        int x, y;
    };
    for (Case c : {Case{0, 0}, {319, 199}, {160, 100}, {32, 20}, {1, 199}, {250, 7}}) {
        // x is normalised by 320 and y by 200. The pixel index is row-major, y * 320 + x.
        const double nx = c.x / 320.0, ny = c.y / 200.0;
        const double expected = ((std::sin(10 * nx + 10 * ny) + std::sin(20 * nx - 20 * ny) +
                                  std::sin(30 * std::sqrt(nx * nx + ny * ny))) /
                                     3.0 +
                                 1.0) *
                                0.5;
        // The 2e-6 tolerance absorbs the gap between the float computation and this double
        // reference.
        EXPECT_NEAR(grid.pixels[c.y * 320 + c.x].color[0], expected, 2e-6) << c.x << "," << c.y;
    }
}
