// SPDX-License-Identifier: GPL-3.0-or-later
// Per-pixel layer heights stepped ten times a second of globalTime.

#include "visualizer/effects/effects.h"

#include <algorithm>

#include "common/globals.h"

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kLayerStepInterval = 0.1f;  // seconds of globalTime between steps
constexpr float kDecayFactor = 0.9f;        // share of the height kept each step
constexpr float kGrowthShare = 0.1f;        // share of (height + threshold) added back
constexpr float kGrowthThreshold = 0.2f;    // heights at or below -0.2 only decay
}  // namespace

// ---- State ------------------------------------------------------------------
std::vector<LayerPixel> layerPixels;      // index = row * 320 + column
std::vector<LayerPixel> nextLayerPixels;  // written by the next step, then swapped
float lastLayerUpdate = 0.0f;             // globalTime of the last step, seconds

// ---- Functions --------------------------------------------------------------
void initLayers() {
    layerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
    nextLayerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
}

void updateLayers() {
    if (globalTime - lastLayerUpdate < kLayerStepInterval) return;
    lastLayerUpdate = globalTime;
    // Above -0.2 this is h + 0.02; below it the growth term vanishes and h decays to 0.
    const size_t count = std::min(layerPixels.size(), nextLayerPixels.size());
    for (size_t p = 0; p < count; ++p) {
        const float h = layerPixels[p].height;
        nextLayerPixels[p].height =
            kDecayFactor * h + kGrowthShare * std::max(0.0f, h + kGrowthThreshold);
        nextLayerPixels[p].updateTime = globalTime;
    }
    layerPixels.swap(nextLayerPixels);
}
