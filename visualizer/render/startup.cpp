// SPDX-License-Identifier: GPL-3.0-or-later
// The grid phase's start-up, in the order its parts depend on each other.

#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

void initVisualizer() {
    initPixels();
    initGameOfLife();
    initMazeBackground();  // its buffers are made right after the life lattice's seeding
    initLayers();
    initSnowParticles();
    initBuffers();  // reads pixels
    initSnowBuffers();
    initGolBlockIndices();
    updateProjection();
}
