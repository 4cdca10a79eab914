// SPDX-License-Identifier: GPL-3.0-or-later
// The grid phase's start-up, in the order its parts depend on each other.

#include "common/globals.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

// The random draws run in this order: pixels (the state's rng), life (a generator seed), maze
// seeds (rand), snow (the state's rng).
GridState newGridState(int width, int height) {
    GridState grid;
    grid.rng.seed(drawPhaseSeed());
    initPixels(grid);
    initGameOfLife(grid);
    plantMazeSeeds(grid);
    initLayers(grid);
    initSnowParticles(grid);
    initLifeCellOfPixel(grid);
    grid.viewport = gridViewportFor(width, height, grid.viewport);
    return grid;
}

void initVisualizer(const GridState& grid) {
    initMazeBuffers();
    initBuffers(grid);  // reads the pixels
    initSnowBuffers();
}
