// SPDX-License-Identifier: GPL-3.0-or-later
// Layer heights: the per-step law, the rate limit and the double buffer.

#include <gtest/gtest.h>

#include "common/globals.h"
#include "visualizer/effects/effects.h"

namespace {

// Runs one step from a freshly zeroed pair of buffers with every height set to `h`.
void stepFrom(float h, float now) {
    initLayers();
    for (LayerPixel& p : layerPixels) p.height = h;
    lastLayerUpdate = 0.0f;
    globalTime = now;
    updateLayers();
}

TEST(Layers, InitialisationZeroesBothBuffers) {
    layerPixels.assign(10, LayerPixel{3.0f, 3.0f, 3.0f});
    initLayers();
    ASSERT_EQ(layerPixels.size(), 64000u);
    ASSERT_EQ(nextLayerPixels.size(), 64000u);
    for (const auto* buffer : {&layerPixels, &nextLayerPixels})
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
        EXPECT_NEAR(layerPixels[0].height, c.after, 1e-5f) << c.before;
        EXPECT_NEAR(layerPixels[63999].height, c.after, 1e-5f) << c.before;
        EXPECT_EQ(layerPixels[12345].updateTime, 30.0f);
    }
}

TEST(Layers, TenStepsAtATenthOfASecondRaiseZeroToPointTwo) {
    initLayers();
    lastLayerUpdate = 0.0f;
    for (int step = 1; step <= 10; ++step) {
        globalTime = 24.0f + 0.125f * step;  // exactly representable, always >= 0.1 apart
        updateLayers();
    }
    EXPECT_NEAR(layerPixels[777].height, 0.2f, 1e-5f);
}

TEST(Layers, CallsCloserThanATenthStepOnce) {
    stepFrom(0.0f, 24.0f);
    globalTime = 24.0625f;  // 0.0625 s later
    updateLayers();
    EXPECT_NEAR(layerPixels[0].height, 0.02f, 1e-6f);
    EXPECT_EQ(lastLayerUpdate, 24.0f);
    globalTime = 24.125f;
    updateLayers();
    EXPECT_NEAR(layerPixels[0].height, 0.04f, 1e-6f);
}

TEST(Layers, ImpulseBetweenStepsIsCarriedIntoTheNextBuffer) {
    stepFrom(0.0f, 24.0f);
    const int lifted = 4 * 320 + 8;  // a pixel on the audio lattice
    layerPixels[lifted].height += 3.0f;
    globalTime = 24.25f;
    updateLayers();
    EXPECT_NEAR(layerPixels[lifted].height, 3.04f, 1e-5f);
    EXPECT_NEAR(layerPixels[lifted + 1].height, 0.04f, 1e-5f);
}

}  // namespace
