// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: render-mode frames per second at 1280 x 720, each stretch rendered twice, once
// into a discarding writer (drawing and readback only) and once encoded into an MP4, so the
// cost of encoding shows side by side. Each render runs in a child process of its own, since
// a render cannot be rewound.
// Usage: render_bench [grid seconds = 30] [cube seconds = 15] [track = velquor.mp3 of the build]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/phase.h"
#include "app/render/frame_clock.h"
#include "app/render/render_session.h"

namespace {

struct Stretch {
    const char* name;
    bool cube;  // starts at the cube demo instead of the grid's first tick
    double seconds;
};

struct Measured {
    double fps = -1.0;         // negative when the render failed
    double cpuPerFrame = 0.0;  // ms of CPU (all threads) per frame
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Frames per second and CPU per frame of one render, measured in a child.
Measured measure(const Stretch& stretch, const std::string& output, const std::string& track) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    std::fflush(stdout);  // or the child prints the table's lines again
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        CommandLine commandLine;
        commandLine.renderPath = output;
        commandLine.overwrite = true;  // every stretch goes to the same file
        commandLine.musicPath = track;
        commandLine.hasSeconds = true;
        commandLine.seconds = stretch.seconds;
        commandLine.fpsNumerator = TICK_FRAME_CLOCK.numerator;  // the cost of a drawn tick
        commandLine.fpsDenominator = TICK_FRAME_CLOCK.denominator;
        Measured measured;
        RenderSession session;
        std::FILE* chatter = std::freopen("/dev/null", "w", stdout);
        if (chatter && openRenderSession(session, commandLine) &&
            (!stretch.cube || switchToCubeDemo())) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuSeconds();
            const RenderRun run = renderFrames(session, session.frames);
            std::string error;
            const bool closed = closeVideoWriter(*session.writer, &error);  // the encoder's tail
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (closed && !run.failed && run.framesWritten > 0) {
                measured.fps = run.framesWritten / seconds;
                measured.cpuPerFrame = 1e3 * (cpuSeconds() - cpuStart) / run.framesWritten;
            }
        }
        closeRenderSession(session);
        if (write(channel[1], &measured, sizeof measured) != sizeof measured) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    Measured measured;
    if (read(channel[0], &measured, sizeof measured) != sizeof measured) measured = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    const double gridSeconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double cubeSeconds = argc > 2 ? std::atof(argv[2]) : 15.0;
    const std::string track = argc > 3 ? argv[3] : TAVORINE_BUILD_DIR "/velquor.mp3";
    const std::string mp4 = "/tmp/tavorine-render-bench-" + std::to_string(getpid()) + ".mp4";
    const Stretch stretches[] = {{"first phase from 0 s", false, gridSeconds},
                                 {"cube demo from its start", true, cubeSeconds}};
    std::printf("%-26s %8s %10s %10s %10s %12s %12s\n", "1280 x 720", "frames", "null fps",
                "mp4 fps", "encoding", "null cpu ms", "mp4 cpu ms");
    for (const Stretch& stretch : stretches) {
        const Measured renderOnly = measure(stretch, "", track);
        const Measured encoded = measure(stretch, mp4, track);
        std::printf("%-26s %8ld %10.2f %10.2f %9.1f%% %12.1f %12.1f\n", stretch.name,
                    std::lround(stretch.seconds / TICK_SECONDS), renderOnly.fps, encoded.fps,
                    100.0 * (renderOnly.fps / encoded.fps - 1.0), renderOnly.cpuPerFrame,
                    encoded.cpuPerFrame);
    }
    std::remove(mp4.c_str());
    return 0;
}
