// The 320 x 200 grid of coloured squares of the first phase.
#pragma once

#include <vector>

constexpr int GRID_WIDTH = 320;                        // columns
constexpr int GRID_HEIGHT = 200;                       // rows
constexpr int GRID_PIXELS = GRID_WIDTH * GRID_HEIGHT;  // index = row * 320 + column

struct Pixel {
    float color[3];    // red holds the start-up wave value; green and blue stay 0
    float brightness;  // 0.7 .. 1.0, multiplies the final colour
};

extern std::vector<Pixel> pixels;  // exactly GRID_PIXELS entries after initPixels

// Fills `pixels` once at start-up; draws one value from globalRng per pixel, in index order.
void initPixels();

// The start-up wave of pixel (x, y), the red channel; exposed for tests.
float pixelWaveValue(int x, int y);
