// Render mode: the demo's phases ticked one by one into an offscreen framebuffer, every frame
// and the music of the same span handed to the video writer.

#include "app/render.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/audio_bridge.h"
#include "app/command_line.h"
#include "app/offline_audio.h"
#include "app/offscreen.h"
#include "app/phase.h"
#include "app/render_progress.h"
#include "common/globals.h"
#include "video/video.h"
#include "visualizer/visualizer.h"

namespace {

constexpr double kTickSeconds = 0.016;  // one tick, one frame: 62.5 frames per second

// ---- State ------------------------------------------------------------------
long ticksDone = 0;                            // the render's demo clock, in ticks
volatile std::sig_atomic_t interruptedBy = 0;  // SIGINT or SIGTERM once asked to stop

// The render's demo clock comes from the tick count rather than wall time, so rendering speed
// never changes what a frame shows: after 100 ticks it reads 1.6 s.
double tickClockSeconds() {
    return ticksDone * kTickSeconds;
}

// Only records which signal came; the frame loop checks it between frames, so the writer is still
// closed and the file stays playable.
void noteInterrupt(int signal) {
    interruptedBy = signal;
}

void installInterruptHandlers() {
    // Empty mask and no flags: the handler runs with no extra signals blocked.
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// With --seconds 10 this is lround(625) = 625 frames; std::max keeps at least one frame when the
// length rounds to zero or below.
long framesFor(const CommandLine& commandLine, double trackSeconds) {
    const double seconds = commandLine.hasSeconds ? commandLine.seconds : trackSeconds;
    return std::max(1L, std::lround(seconds / kTickSeconds));
}

// The phases' console chatter (shuffle moves, switch messages) would tear the progress line
// apart; it goes nowhere while frames are rendered.
struct QuietStdout {
    int saved = -1;
    // Flushing first sends text already buffered to the real stdout; the duplicate lets the
    // destructor put stdout back. If /dev/null cannot be opened, stdout is left as it was.
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            close(devNull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        // dup failed in the constructor, so there is no saved descriptor to restore.
        if (saved < 0) return;
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

// The grid phase set up as the live start-up does, for a window of the video's size.
bool startPhasesOffscreen(const CommandLine& commandLine) {
    // Set before initShaders and the grid set-up, so any phase code reading the demo clock sees
    // tick time from the start.
    demoClock = tickClockSeconds;
    if (!initShaders()) {
        std::printf("Shader initialization failed\n");
        return false;
    }
    setUpGridPhase(commandLine.width, commandLine.height);
    return true;
}

// The mapped pixels are valid only until unmapFramePixels, which runs whether or not the writer
// accepted them.
bool writeReadBackFrame(VideoWriter& writer, const FrameTarget& target, long frame) {
    const std::uint8_t* pixels = mapFramePixels(target, frame);
    if (!pixels) {
        std::fprintf(stderr, "Error: frame %ld could not be read back\n", frame);
        return false;
    }
    const bool written = writeVideoFrame(writer, pixels);
    unmapFramePixels();
    return written;
}

struct RenderRun {
    long framesWritten = 0;
    bool failed = false;  // a message has been printed
};

// Frame k shows the state after tick k + 1; its pixels are handed over while frame k + 1
// is drawn.
RenderRun renderFrames(const CommandLine& commandLine, long frames, OfflineAudio& audio,
                       const FrameTarget& target, VideoWriter& writer) {
    // Frame k is written only after frame k + 1's readback is queued. With 3 frames: draw 0; draw
    // 1, write 0; draw 2, write 1; after the loop, write 2, giving framesWritten 3.
    RenderRun run;
    RenderProgress progress = startRenderProgress(frames, stderr);
    QuietStdout quiet;
    long framesDrawn = 0;
    bool writing = true;  // false once the writer refused a frame
    for (long frame = 0; frame < frames && interruptedBy == 0; ++frame) {
        ticksDone = frame + 1;
        // Audio is analysed up to the new clock before the tick, so the tick sees the beats of its
        // own span.
        analyzeUntil(audio, tickClockSeconds());
        if (!currentPhase->tick()) {
            std::fprintf(stderr, "Error: the cube demo could not be set up\n");
            run.failed = true;
            break;
        }
        currentPhase->draw(commandLine.width, commandLine.height);
        queueFrameReadback(target, frame);
        framesDrawn = frame + 1;
        if (frame > 0) {
            writing = writeReadBackFrame(writer, target, frame - 1);
            if (!writing) break;
            run.framesWritten = frame;
        }
        // The music up to the same clock goes to the writer each frame, keeping sound and picture
        // in step; dividing by channels turns interleaved samples into sample frames.
        const std::vector<float>& samples = takeSamplesUntil(audio, tickClockSeconds());
        writeVideoAudio(writer, samples.data(), samples.size() / audio.channels);
        showRenderProgress(progress, frame + 1);
    }
    // The last drawn frame still waits in the readback; it is written only when no tick failed and
    // the writer has accepted every frame so far.
    if (!run.failed && writing && framesDrawn > run.framesWritten &&
        writeReadBackFrame(writer, target, framesDrawn - 1)) {
        run.framesWritten = framesDrawn;
    }
    endRenderProgress(progress, run.framesWritten);
    return run;
}

void printSummary(const CommandLine& commandLine, long frames, double wallSeconds) {
    char length[32], wall[32];
    formatDuration(frames * kTickSeconds, length, sizeof length);
    formatDuration(wallSeconds, wall, sizeof wall);
    std::printf("Rendered %s: %s (%.3f s), %ld frames at 62.5 fps, %dx%d, in %s (%.1f fps)\n",
                commandLine.renderPath.c_str(), length, frames * kTickSeconds, frames,
                commandLine.width, commandLine.height, wall,
                wallSeconds > 0.0 ? frames / wallSeconds : 0.0);
}

int finishRender(const CommandLine& commandLine, VideoWriter& writer, const RenderRun& run,
                 long frames, double wallSeconds) {
    // The writer's own error is read before closing, and a write error is reported in preference
    // to a close error.
    const std::string writeError = videoWriterError(writer);
    std::string closeError;
    const bool closed = closeVideoWriter(writer, &closeError);
    if (!writeError.empty() || !closed) {
        std::fprintf(stderr, "Error: writing %s failed: %s\n", commandLine.renderPath.c_str(),
                     (writeError.empty() ? closeError : writeError).c_str());
        return 1;
    }
    // The tick failure already printed its message, so only the exit code remains.
    if (run.failed) return 1;
    if (interruptedBy != 0 || run.framesWritten < frames) {
        std::fprintf(
            stderr, "Render cut short by %s: %s holds the first %ld of %ld frames (%.3f s)\n",
            interruptedBy == SIGTERM ? "SIGTERM" : "SIGINT", commandLine.renderPath.c_str(),
            run.framesWritten, frames, run.framesWritten * kTickSeconds);
        // 128 plus the signal number, e.g. 130 for SIGINT; a short file with no signal recorded
        // also exits as for SIGINT.
        return 128 + (interruptedBy != 0 ? static_cast<int>(interruptedBy) : SIGINT);
    }
    printSummary(commandLine, frames, wallSeconds);
    return 0;
}

int renderWithMusic(const CommandLine& commandLine, OfflineAudio& audio) {
    std::string error;
    if (!createOffscreenContext(&error)) {
        std::fprintf(stderr, "Error: no OpenGL context for rendering: %s\n", error.c_str());
        return 1;
    }
    FrameTarget target;
    if (!createFrameTarget(target, commandLine.width, commandLine.height, &error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 1;
    }
    if (!startPhasesOffscreen(commandLine)) return 1;

    VideoSettings settings;
    settings.path = commandLine.renderPath;
    settings.width = commandLine.width;
    settings.height = commandLine.height;
    settings.crf = commandLine.crf;
    settings.sampleRate = audio.sampleRate;
    settings.channels = audio.channels;
    VideoWriterPtr writer = openVideoWriter(settings, &error);
    if (!writer) {
        std::fprintf(stderr, "Error: cannot write %s: %s\n", commandLine.renderPath.c_str(),
                     error.c_str());
        return 1;
    }
    // The length is --seconds when given, else the loaded track's duration.
    const long frames = framesFor(commandLine, audio_player->duration);
    std::printf("Rendering %ld frames (%.3f s) at %dx%d into %s\n", frames, frames * kTickSeconds,
                commandLine.width, commandLine.height, commandLine.renderPath.c_str());
    const auto start = std::chrono::steady_clock::now();
    const RenderRun run = renderFrames(commandLine, frames, audio, target, *writer);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int exitCode = finishRender(commandLine, *writer, run, frames, wallSeconds);
    // The frame target is released only after the writer is closed, and before the context goes
    // away in runRender.
    releaseFrameTarget(target);
    return exitCode;
}

}  // namespace

int runRender(const CommandLine& commandLine) {
    installInterruptHandlers();
    seedRandomSources(commandLine.seed);
    std::printf("Initializing audio system...\n");
    OfflineAudio audio;
    // initAudio loads the global audio_player that startOfflineAudio reads, so it must succeed
    // first; a render without music stops here.
    if (!initAudio(commandLine.musicPath) || !startOfflineAudio(audio, *audio_player)) {
        std::fprintf(stderr, "Error: a video needs music, and %s could not be loaded\n",
                     commandLine.musicPath.c_str());
        cleanupAudio();
        return 1;
    }
    const int exitCode = renderWithMusic(commandLine, audio);
    cleanupAudio();
    // Torn down after the audio, once renderWithMusic has released every GL object it made.
    destroyOffscreenContext();
    return exitCode;
}
