// SPDX-License-Identifier: GPL-3.0-or-later
// Grid frames of one fixed state, alternating: the literal per-pixel frame, the frame the demo
// draws, and the floor (the same 128 000 triangles with trivial stages, what any quad grid
// costs on this renderer). Median ms per frame (glFinish each), CPU time of every thread and
// of the submitting thread, and minor page faults per frame, at 800 x 500 and 1280 x 800.
// Run under Xvfb: grid_frame_bench [frames] [seconds] [effects]; without seconds it measures
// 6 s (rain-in), 30 s and 50 s. llvmpipe shades vertices inside the draw calls on the
// submitting thread, so "submit CPU" includes the driver's vertex work; the frame's own CPU
// (uniforms, per-pixel state) is printed apart. Wall times follow the machine's load, printed
// from /proc/loadavg before and after; CPU times are steadier.

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "tests/support/gl_context.h"
#include "tests/visualizer/literal_grid_frame.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/twin/grid_math.h"
#include "visualizer/visualizer.h"

namespace {

GridState grid;  // the state every frame draws

struct Samples {
    std::vector<double> wall, submitCpu, allCpu;  // ms per frame; allCpu: every thread's
    long faults = 0;
};

double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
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

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

// Trivial stages over the grid's own vertex array and index buffer: position times camera,
// one colour.
const char* const floorVertexSource = R"glsl(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 toClip;
void main() { gl_Position = toClip * vec4(aPos, 1.0); }
)glsl";
const char* const floorFragmentSource = R"glsl(#version 330 core
out vec4 FragColor;
void main() { FragColor = vec4(0.2, 0.4, 0.8, 1.0); }
)glsl";
GLuint floorProgram = 0;

bool drawFloorFrame(const GridState& grid) {
    glUseProgram(floorProgram);
    const glm::mat4 toClip =
        grid.viewport.projection *
        gridCameraView(grid.time, grid.effectTimeScale, grid.viewport.baseCameraZ);
    glUniformMatrix4fv(glGetUniformLocation(floorProgram, "toClip"), 1, GL_FALSE,
                       glm::value_ptr(toClip));
    drawGridIndexed();
    return true;
}

// One frame: everything the scene submits, then glFinish; CPU is counted up to the finish.
void timeFrame(bool (*drawScene)(const GridState&), Samples& into) {
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double allCpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene(grid);
    into.submitCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    glFinish();
    into.allCpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - allCpuStart);
    into.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    into.faults += minorFaults() - faultsBefore;
}

void printRow(int width, int height, const char* what, const Samples& s, int frames) {
    std::fprintf(stderr,
                 "%4d x %-4d %-8s %7.1f ms   CPU all threads %7.1f ms, submitting %6.2f ms   "
                 "faults %6.1f\n",
                 width, height, what, median(s.wall), median(s.allCpu), median(s.submitCpu),
                 static_cast<double>(s.faults) / frames);
}

void runSize(int width, int height, int frames) {
    reshapeGrid(grid, width, height);
    Samples literal, fast, floor;
    for (int i = 0; i < 3; ++i) {  // warm-up: shader variants, buffers
        drawGridSceneLiterally(grid);
        drawGridScene(grid);
        drawFloorFrame(grid);
        glFinish();
    }
    for (int i = 0; i < frames; ++i) {
        timeFrame(drawGridSceneLiterally, literal);
        timeFrame(drawGridScene, fast);
        timeFrame(drawFloorFrame, floor);
    }
    // The frame's own CPU work, without the driver's shading: uniforms and per-pixel state.
    std::vector<double> ownCpu;
    for (int i = 0; i < frames; ++i) {
        const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        prepareGridDraw(grid);
        uploadPixelState(grid);
        ownCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
        glFinish();
    }
    printRow(width, height, "literal", literal, frames);
    printRow(width, height, "fast", fast, frames);
    printRow(width, height, "floor", floor, frames);
    std::fprintf(stderr,
                 "%4d x %-4d fast / floor %.2f, literal / fast %.2f; frame's own CPU %.2f ms\n",
                 width, height, median(fast.wall) / median(floor.wall),
                 median(literal.wall) / median(fast.wall), median(ownCpu));
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // as the program does at start-up
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ensureGlContext(1280, 800);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;  // start-up chatter
    if (!initShaders()) return 1;
    floorProgram = buildTestProgram(floorVertexSource, floorFragmentSource);
    grid = newGridState(1280, 800);
    initVisualizer(grid);
    glEnable(GL_DEPTH_TEST);
    std::vector<float> times = {6.0f, 30.0f, 50.0f};  // rain-in; spiral and strip; wave, flight
    if (argc > 2) times = {static_cast<float>(std::atof(argv[2]))};
    const int effects =
        argc > 3 ? std::clamp(std::atoi(argv[3]), 0, GRID_MAX_EFFECTS) : GRID_MAX_EFFECTS;
    std::fprintf(stderr, "%d frames each, alternating, %d effects; load average %s\n", frames,
                 effects, loadAverage().c_str());
    for (float time : times) {
        setFixedGridState(grid, time, effects);
        std::fprintf(stderr, "-- grid clock %.1f s\n", grid.time);
        runSize(800, 500, frames);
        runSize(1280, 800, frames);
    }
    std::fprintf(stderr, "load average after: %s\n", loadAverage().c_str());
    return 0;
}
