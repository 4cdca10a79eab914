// The grid phase's start-up, in the order its parts depend on each other.

#include "visualizer/visualizer.h"

void initVisualizer() {
    initPixels();
    initGameOfLife();  // also plants the maze background
    initLayers();
    initSnowParticles();
    initBuffers();  // reads pixels
    initSnowBuffers();
    initGolBlockIndices();
    updateProjection();
}
