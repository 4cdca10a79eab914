// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel grid: a start-up wave in the red channel and a random brightness per pixel.

#include "visualizer/effects/effects.h"

#include <cmath>

// The start-up wave of pixel (x, y), the red channel.
static float pixelWaveValue(int x, int y) {
    const float nx = static_cast<float>(x) / static_cast<float>(GRID_WIDTH);
    const float ny = static_cast<float>(y) / static_cast<float>(GRID_HEIGHT);
    // Arguments in single precision, sines and root in double: keeps the picture identical
    // to the shader-side formulas that tests compare against.
    const float a = static_cast<float>(std::sin(static_cast<double>(10.0f * nx + 10.0f * ny)));
    const float b = static_cast<float>(std::sin(static_cast<double>(20.0f * nx - 20.0f * ny)));
    const float c =
        static_cast<float>(std::sin(30.0 * std::sqrt(static_cast<double>(nx * nx + ny * ny))));
    return ((a + b + c) / 3.0f + 1.0f) * 0.5f;
}

void initPixels(GridState& grid) {
    grid.pixels.resize(GRID_PIXELS);
    for (int y = 0; y < GRID_HEIGHT; ++y) {
        for (int x = 0; x < GRID_WIDTH; ++x) {
            Pixel& pixel = grid.pixels[y * GRID_WIDTH + x];
            pixel.color[0] = pixelWaveValue(x, y);
            pixel.color[1] = 0.0f;
            pixel.color[2] = 0.0f;
            const float u = static_cast<float>(grid.rng()) / 4294967296.0f;  // may round to 1
            pixel.brightness = 0.7f + 0.3f * u;
        }
    }
}
