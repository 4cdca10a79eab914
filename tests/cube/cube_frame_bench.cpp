// SPDX-License-Identifier: GPL-3.0-or-later
// Frame cost of the cube demo: median milliseconds and page faults per frame at a given size.
// Usage: cube_frame_bench [width height] [--no-malloc-tuning] [--floor-only]

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <malloc.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/layer_turns.h"
#include "tests/cube/scene_gl.h"

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU time of all threads (the rasterizer's included), ms: a busy machine stretches the wall
// time, not this.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 800, height = 500;
    bool tuneAllocator = true, floorOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-malloc-tuning") == 0) tuneAllocator = false;
        if (std::strcmp(argv[i], "--floor-only") == 0) floorOnly = true;
    }
    if (argc >= 3 && argv[1][0] != '-') width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (tuneAllocator) {  // as the program does at start-up
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ensureGlContext(width, height);
    if (!initShadersRubik() || !initBuffersRubik() || !initMirrorFloor()) return 1;
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    CubeDemo demo;
    startLayerRotation(demo, 1, 1, true);  // a turn in progress, as during the shuffle
    if (floorOnly) demo.pieces.clear();    // what the clear, the floor and the present cost alone
    std::vector<double> frameMs;
    long faults = 0;
    double cpuMs = 0.0;
    for (int frame = 0; frame < 110; ++frame) {
        demo.clock = frame * 0.016f;
        demo.cameraPosition = orbitCameraPosition(frame * 0.1f, 2.0f);
        updateAnimation(demo, 0.016f);
        const long faultsBefore = minorFaults();
        const double cpuBefore = cpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        renderCubeScene(demo, width, height);
        glutSwapBuffers();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        if (frame < 10) continue;  // warm-up
        faults += minorFaults() - faultsBefore;
        cpuMs += cpuMilliseconds() - cpuBefore;
        frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::printf("%s %dx%d%s: median %.2f ms, p90 %.2f ms, CPU %.2f ms, %.1f minor faults/frame\n",
                floorOnly ? "floor only" : "cube frame", width, height,
                tuneAllocator ? "" : " (allocator untuned)", frameMs[frameMs.size() / 2],
                frameMs[frameMs.size() * 9 / 10], cpuMs / frameMs.size(),
                double(faults) / frameMs.size());
    return 0;
}
