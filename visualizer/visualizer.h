// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the program uses of the grid visualizer (the first phase).
#pragma once

// ---- Start-up, in the order main calls them -----------------------------------
bool initShaders();     // grid, fast-path and maze programs; false on a build failure
void initVisualizer();  // grid, effects, buffers and projection, after initShaders

// ---- One tick and one frame -----------------------------------------------------
void applyAudioModulation();            // the tick's audio step, while music plays
void addBeatReaction(float intensity);  // main thread: what a detected beat adds
// The tick's simulation step, after the audio step: the maze walk from the morph on, the life,
// layer, snow and effect steps from 12 s on. A frame draws this state and changes none of it.
void stepGridEffects();
bool drawTimedGridFrame();  // the frame into the bound framebuffer, the time since the last
                            // one's start kept for printFirstPhaseSummary; false when it
                            // ended early
void reshape(int width, int height);

// ---- Phase switch -------------------------------------------------------------
// "Debug: first phase ran ..." with display's frame count and median frame time, and the
// ticks run beside the frames drawn (fewer frames than ticks: drawing fell behind or was
// skipped).
void printFirstPhaseSummary(long ticksRun);
// Deletes every GL object the first phase made (programs, vertex arrays, buffers, textures)
// and forgets them: safe to call twice, and before or after the cube sets up its own.
void releaseGridObjects();
