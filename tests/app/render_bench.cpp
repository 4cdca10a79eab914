// Not a test: render-mode frames per second at 1280 x 720, each stretch rendered twice, once
// into a discarding writer (drawing and readback only) and once encoded into an MP4, so the
// cost of encoding shows side by side. Each render runs in a child process of its own, since
// a render cannot be rewound.
// Usage: render_bench [grid seconds = 30] [cube seconds = 15] [track = velquor.mp3 of the build]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/phase.h"
#include "app/render/render_session.h"

namespace {

struct Stretch {
    const char* name;
    bool cube;  // starts at the cube demo instead of the grid's first tick
    double seconds;
};

// Frames per second of one render, measured in a child; negative when it failed.
double measure(const Stretch& stretch, const std::string& output, const std::string& track) {
    int channel[2];
    if (pipe(channel) != 0) return -1.0;
    std::fflush(stdout);  // or the child prints the table's lines again
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        CommandLine commandLine;
        commandLine.renderPath = output;
        commandLine.musicPath = track;
        commandLine.hasSeconds = true;
        commandLine.seconds = stretch.seconds;
        double fps = -1.0;
        RenderSession session;
        std::FILE* chatter = std::freopen("/dev/null", "w", stdout);
        if (chatter && openRenderSession(session, commandLine) &&
            (!stretch.cube || switchToCubeDemo())) {
            const auto start = std::chrono::steady_clock::now();
            const RenderRun run = renderFrames(session, session.frames);
            std::string error;
            const bool closed = closeVideoWriter(*session.writer, &error);  // the encoder's tail
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (closed && !run.failed) fps = run.framesWritten / seconds;
        }
        closeRenderSession(session);
        if (write(channel[1], &fps, sizeof fps) != sizeof fps) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double fps = -1.0;
    if (read(channel[0], &fps, sizeof fps) != sizeof fps) fps = -1.0;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return fps;
}

}  // namespace

int main(int argc, char** argv) {
    const double gridSeconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double cubeSeconds = argc > 2 ? std::atof(argv[2]) : 15.0;
    const std::string track = argc > 3 ? argv[3] : TAVORINE_BUILD_DIR "/velquor.mp3";
    const std::string mp4 = "/tmp/tavorine-render-bench-" + std::to_string(getpid()) + ".mp4";
    const Stretch stretches[] = {{"first phase from 0 s", false, gridSeconds},
                                 {"cube demo from its start", true, cubeSeconds}};
    std::printf("%-26s %8s %12s %12s %10s\n", "1280 x 720", "frames", "null fps", "mp4 fps",
                "encoding");
    for (const Stretch& stretch : stretches) {
        const double renderOnly = measure(stretch, "", track);
        const double encoded = measure(stretch, mp4, track);
        std::printf("%-26s %8ld %12.2f %12.2f %9.1f%%\n", stretch.name,
                    std::lround(stretch.seconds / 0.016), renderOnly, encoded,
                    100.0 * (renderOnly / encoded - 1.0));
    }
    std::remove(mp4.c_str());
    return 0;
}
