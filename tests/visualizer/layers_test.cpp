// SPDX-License-Identifier: GPL-3.0-or-later
// Layer heights: the per-step law, the rate limit and the double buffer.

#include <gtest/gtest.h>

#include "visualizer/effects/effects.h"

namespace {

GridState grid;  // the state the steps under test change

// Runs one step from a freshly zeroed pair of buffers with every height set to `h`.
void stepFrom(float h, float now) {
    initLayers(grid);
    for (LayerPixel& p : grid.layerPixels) p.height = h;
    grid.lastLayerUpdate = 0.0f;
    grid.time = now;
    updateLayers(grid);
}

TEST(Layers, InitialisationZeroesBothBuffers) {
    grid.layerPixels.assign(10, LayerPixel{3.0f, 3.0f, 3.0f});
    initLayers(grid);
    ASSERT_EQ(grid.layerPixels.size(), 64000u);
    ASSERT_EQ(grid.nextLayerPixels.size(), 64000u);
    for (const auto* buffer : {&grid.layerPixels, &grid.nextLayerPixels})
        for (const LayerPixel& p : *buffer)
            ASSERT_TRUE(p.height == 0 && p.reserved == 0 && p.updateTime == 0);
}

TEST(Layers, StepLaw) {
    struct Case {
        float before, after;
    };
    for (Case c : {Case{0.0f, 0.02f},
                   {0.5f, 0.52f},
                   {-0.5f, -0.45f},
                   {-0.2f, -0.18f},
                   {-0.1f, -0.08f},
                   {12.0f, 12.02f}}) {
        stepFrom(c.before, 30.0f);
        EXPECT_NEAR(grid.layerPixels[0].height, c.after, 1e-5f) << c.before;
        EXPECT_NEAR(grid.layerPixels[63999].height, c.after, 1e-5f) << c.before;
        EXPECT_EQ(grid.layerPixels[12345].updateTime, 30.0f);
    }
}

TEST(Layers, TenStepsAtATenthOfASecondRaiseZeroToPointTwo) {
    initLayers(grid);
    grid.lastLayerUpdate = 0.0f;
    for (int step = 1; step <= 10; ++step) {
        grid.time = 24.0f + 0.125f * step;  // exactly representable, always >= 0.1 apart
        updateLayers(grid);
    }
    EXPECT_NEAR(grid.layerPixels[777].height, 0.2f, 1e-5f);
}

TEST(Layers, CallsCloserThanATenthStepOnce) {
    stepFrom(0.0f, 24.0f);
    grid.time = 24.0625f;  // 0.0625 s later
    updateLayers(grid);
    EXPECT_NEAR(grid.layerPixels[0].height, 0.02f, 1e-6f);
    EXPECT_EQ(grid.lastLayerUpdate, 24.0f);
    grid.time = 24.125f;
    updateLayers(grid);
    EXPECT_NEAR(grid.layerPixels[0].height, 0.04f, 1e-6f);
}

TEST(Layers, ImpulseBetweenStepsIsCarriedIntoTheNextBuffer) {
    stepFrom(0.0f, 24.0f);
    const int lifted = 4 * 320 + 8;  // a pixel on the audio lattice
    grid.layerPixels[lifted].height += 3.0f;
    grid.time = 24.25f;
    updateLayers(grid);
    EXPECT_NEAR(grid.layerPixels[lifted].height, 3.04f, 1e-5f);
    EXPECT_NEAR(grid.layerPixels[lifted + 1].height, 0.04f, 1e-5f);
}

}  // namespace
