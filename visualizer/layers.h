// Per-pixel layer heights: grow by 0.02 per step above -0.2, decay below; ten steps a second.
#pragma once

#include <vector>

struct LayerPixel {
    float height;      // added to the pixel's height in the shader
    float reserved;    // 0, unused
    float updateTime;  // globalTime of the step that wrote it
};

extern std::vector<LayerPixel> layerPixels;      // index = row * 320 + column
extern std::vector<LayerPixel> nextLayerPixels;  // written by the next step, then swapped
extern float lastLayerUpdate;                    // globalTime of the last step, seconds

void initLayers();
void updateLayers();
