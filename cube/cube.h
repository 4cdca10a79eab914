// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the program uses of the cube demo (the second phase).
#pragma once

bool initShadersRubik();                      // cube and mirror-floor programs
bool initBuffersRubik();                      // piece mesh, then the 26 pieces
bool initMirrorFloor();                       // floor geometry
void renderCubeScene(int width, int height);  // the frame, into the bound framebuffer
void keyboardRubik(unsigned char key, int x, int y);
void specialKeyboard(int key, int x, int y);
void advanceCubeDemo();  // one 16 ms tick of the whole second phase
void startAutomaticShuffle();
void cleanup();
