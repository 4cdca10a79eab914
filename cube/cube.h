// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the program uses of the cube demo (the second phase). The caller owns the
// demo's state, one CubeDemo; the GL objects stay inside cube/.
#pragma once

#include "common/audio_frame.h"
#include "cube/demo_state.h"

bool initShadersRubik();  // cube and mirror-floor programs
bool initBuffersRubik();  // the piece mesh
bool initMirrorFloor();   // floor geometry
void cleanup();           // releases what the three above built

// A fresh demo, the pieces laid out solved (with their progress lines).
void startCubeDemo(CubeDemo& demo);
void startAutomaticShuffle(CubeDemo& demo);

void advanceCubeDemo(CubeDemo& demo, const AudioFrame& frame);  // one 16 ms tick
// The frame for the state, into the bound framebuffer; it changes nothing.
void renderCubeScene(const CubeDemo& demo, int width, int height);
void handleCubeKey(CubeDemo& demo, unsigned char key);
void handleCubeSpecialKey(CubeDemo& demo, int key);  // F11, and the right paddle's arrows
