// SPDX-License-Identifier: GPL-3.0-or-later
// Per-frame cost of the grid effects: medians of repeated runs, printed, never asserted.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "tests/support/gl_context.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

GridState grid;  // the state the steps change

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Prints the median wall time of `runs` calls in microseconds and the faults per call.
void measure(const char* name, int runs, const std::function<void()>& work) {
    for (int i = 0; i < 10; ++i) work();  // warm-up
    std::vector<double> micros;
    const long faultsBefore = minorFaults();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const double faults = static_cast<double>(minorFaults() - faultsBefore) / runs;
    std::nth_element(micros.begin(), micros.begin() + runs / 2, micros.end());
    std::fprintf(stderr, "%-34s median %9.1f us   minor faults/call %.2f\n", name, micros[runs / 2],
                 faults);
}

}  // namespace

int main() {
    const int width = 800, height = 500;
    ensureGlContext(width, height);
    // Results go to stderr: the maze prints a line on every draw.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    initGameOfLife(grid);
    plantMazeSeeds(grid);
    initMazeBuffers();
    initLayers(grid);
    initSnowParticles(grid);
    initSnowBuffers();
    initMazeShader();
    std::mt19937 rng(1);
    MazePath path;
    do advanceMazeWalk(grid.mazeGrid, path, rng, 5);
    while (!path.empty());

    grid.time = 30.0f;
    measure("Game of Life generation", 200, [] { stepGameOfLife(grid); });
    measure("layer step (64000 pixels)", 200, [] {
        grid.time += 0.1f;
        updateLayers(grid);
    });
    measure("snow flakes + effects frame", 2000, [] {
        grid.time += 0.016f;
        updateSnowParticles(grid);
        updateSnowflakeEffects(grid);
    });
    measure("maze lines, full lattice", 500, [] { buildMazeLines(grid.mazeGrid); });
    measure("maze draw 800x500 + glFinish", 100, [] {
        drawMazeBackground(grid);
        glFinish();
    });
    return 0;
}
