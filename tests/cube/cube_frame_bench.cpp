// Frame cost of the cube demo: median milliseconds and page faults per frame at a given size.
// Usage: cube_frame_bench [width height] [--no-malloc-tuning]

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

#include "common/globals.h"
#include "cube/cube.h"
#include "cube/cube_math.h"
#include "cube/layer_turns.h"
#include "cube/rendering.h"
#include "tests/cube/scene_gl.h"

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 800, height = 500;
    bool tuneAllocator = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-malloc-tuning") == 0) tuneAllocator = false;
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
    startLayerRotation(1, 1, true);  // a turn in progress, as during the shuffle
    std::vector<double> frameMs;
    long faults = 0;
    for (int frame = 0; frame < 110; ++frame) {
        globalTime = frame * 0.016f;
        cameraPos = orbitCameraPosition(frame * 0.1f, 2.0f);
        updateAnimation(0.016f);
        const long faultsBefore = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        renderCubeScene();
        glutSwapBuffers();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        if (frame < 10) continue;  // warm-up
        faults += minorFaults() - faultsBefore;
        frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::printf("cube frame %dx%d%s: median %.2f ms, p90 %.2f ms, %.1f minor faults/frame\n", width,
                height, tuneAllocator ? "" : " (allocator untuned)", frameMs[frameMs.size() / 2],
                frameMs[frameMs.size() * 9 / 10], double(faults) / frameMs.size());
    return 0;
}
