// SPDX-License-Identifier: GPL-3.0-or-later
// Per-pixel layer heights stepped ten times a second of the grid clock.

#include "visualizer/effects/effects.h"

#include <algorithm>

// ---- Constants --------------------------------------------------------------
namespace {
constexpr float kLayerStepInterval = 0.1f;  // seconds of the grid clock between steps
constexpr float kDecayFactor = 0.9f;        // share of the height kept each step
constexpr float kGrowthShare = 0.1f;        // share of (height + threshold) added back
constexpr float kGrowthThreshold = 0.2f;    // heights at or below -0.2 only decay
}  // namespace

// ---- Functions --------------------------------------------------------------
void initLayers(GridState& grid) {
    grid.layerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
    grid.nextLayerPixels.assign(GRID_PIXELS, LayerPixel{0.0f, 0.0f, 0.0f});
}

void updateLayers(GridState& grid) {
    if (grid.time - grid.lastLayerUpdate < kLayerStepInterval) return;
    grid.lastLayerUpdate = grid.time;
    std::vector<LayerPixel>& layerPixels = grid.layerPixels;
    std::vector<LayerPixel>& nextLayerPixels = grid.nextLayerPixels;
    // Above -0.2 this is h + 0.02; below it the growth term vanishes and h decays to 0.
    const size_t count = std::min(layerPixels.size(), nextLayerPixels.size());
    for (size_t p = 0; p < count; ++p) {
        const float h = layerPixels[p].height;
        nextLayerPixels[p].height =
            kDecayFactor * h + kGrowthShare * std::max(0.0f, h + kGrowthThreshold);
        nextLayerPixels[p].updateTime = grid.time;
    }
    layerPixels.swap(nextLayerPixels);
}
