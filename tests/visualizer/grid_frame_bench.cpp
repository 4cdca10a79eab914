// Literal and batched grid frames of one fixed state, alternating, at 800 x 500 and
// 1280 x 800: median ms per frame (glFinish each), the ratio, CPU time on the submitting
// thread and minor page faults per frame. Run under Xvfb: grid_frame_bench [frames] [seconds]
// [effects]. llvmpipe shades vertices inside the draw calls on the submitting thread, so "submit
// CPU" includes the driver's vertex work; the frame's own CPU is printed on its own line.

#include <sys/resource.h>
#include <time.h>

#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/globals.h"
#include "tests/support/gl_context.h"
#include "tests/visualizer/literal_grid_frame.h"
#include "visualizer/grid_frame.h"
#include "visualizer/visualizer.h"

namespace {

struct Samples {
    std::vector<double> wall, submitCpu, allCpu;  // ms per frame; allCpu: every thread's
    long faults = 0;
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// One frame: everything the scene submits, then glFinish; CPU is counted up to the finish.
void timeFrame(bool (*drawScene)(), Samples& into) {
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs(), allCpuStart = processCpuMs();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
    into.submitCpu.push_back(threadCpuMs() - cpuStart);
    glFinish();
    into.allCpu.push_back(processCpuMs() - allCpuStart);
    into.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    into.faults += minorFaults() - faultsBefore;
}

void runSize(int width, int height, int frames) {
    windowWidth = width;
    windowHeight = height;
    glViewport(0, 0, width, height);
    updateProjection();
    Samples literal, batched;
    for (int i = 0; i < 3; ++i) {  // warm-up: shader variants, buffers
        drawGridSceneLiterally();
        drawGridScene();
        glFinish();
    }
    for (int i = 0; i < frames; ++i) {
        timeFrame(drawGridSceneLiterally, literal);
        timeFrame(drawGridScene, batched);
    }
    // The frame's own CPU work, without the driver's shading: uniforms and per-pixel state.
    std::vector<double> ownCpu;
    for (int i = 0; i < frames; ++i) {
        const double cpuStart = threadCpuMs();
        prepareGridDraw();
        uploadPixelState();
        ownCpu.push_back(threadCpuMs() - cpuStart);
        glFinish();
    }
    const double l = median(literal.wall), b = median(batched.wall);
    std::fprintf(
        stderr,
        "%4d x %-4d literal %7.1f ms (submit CPU %6.2f ms, faults %6.1f)   batched %6.1f ms "
        "(submit CPU %6.2f ms, faults %6.1f)   ratio %.2f\n",
        width, height, l, median(literal.submitCpu), static_cast<double>(literal.faults) / frames,
        b, median(batched.submitCpu), static_cast<double>(batched.faults) / frames, l / b);
    std::fprintf(stderr, "%4d x %-4d CPU of all threads: literal %.1f ms, batched %.1f ms\n", width,
                 height, median(literal.allCpu), median(batched.allCpu));
    std::fprintf(stderr, "%4d x %-4d batched frame's own CPU (uniforms, per-pixel state) %.2f ms\n",
                 width, height, median(ownCpu));
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    ensureGlContext(1280, 800);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;  // start-up chatter
    if (!initShaders()) return 1;
    initPixels();
    initGameOfLife();
    initLayers();
    initSnowParticles();
    initBuffers();
    initSnowBuffers();
    initGolBlockIndices();
    glEnable(GL_DEPTH_TEST);
    // Default 30 s: spiral cycle, heights pulsing, strip formed.
    const int effects = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, 16) : 16;
    setFixedGridState(argc > 2 ? static_cast<float>(std::atof(argv[2])) : 30.0f, effects);
    std::fprintf(stderr, "%d frames each, alternating, globalTime %.1f s, %d effects\n", frames,
                 globalTime, effects);
    runSize(800, 500, frames);
    runSize(1280, 800, frames);
    return 0;
}
