// SPDX-License-Identifier: GPL-3.0-or-later
// Render mode: the demo's phases ticked one by one, a frame drawn into an offscreen framebuffer
// whenever the video's frame rate asks for one, every frame and the music of the same span
// handed to the video writer.

#include "app/render/render.h"

#include <GL/glew.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/bridge/audio_bridge.h"
#include "app/options/command_line.h"
#include "app/render/frame_clock.h"
#include "app/render/music_fingerprint.h"
#include "app/render/offline_audio.h"
#include "app/render/offscreen.h"
#include "app/phase.h"
#include "app/render/render_output.h"
#include "app/render/render_progress.h"
#include "app/render/render_session.h"
#include "app/render/render_signals.h"
#include "app/render/segment_plan.h"
#include "app/stdout_redirect.h"
#include "common/globals.h"
#include "common/log.h"
#include "video/video.h"
#include "visualizer/visualizer.h"

namespace {

// What a render takes per pixel of its size, measured: framebuffer, read-back buffers, the
// writer's queue and the encoder's pictures (3.3 GB at 8192x8192).
constexpr std::uint64_t kRenderBytesPerPixel = 50;
constexpr auto kInterruptLatency = std::chrono::milliseconds(50);  // while set-up waits

// ---- State ------------------------------------------------------------------
long ticksDone = 0;  // the render's demo clock, in ticks

double tickClockSeconds() {
    return ticksDone * TICK_SECONDS;
}

// Stopped before any frame: no file was touched.
int reportCutBeforeFirstFrame(const CommandLine& commandLine) {
    logWarning("Render cut short by %s before its first frame: %s was not written\n",
               renderInterruptName(), commandLine.renderPath.c_str());
    return renderInterruptExitCode();
}

// ---- Frame rate and start ------------------------------------------------------
FrameClock frameClockOf(const CommandLine& commandLine) {
    return {commandLine.fpsNumerator, commandLine.fpsDenominator};
}

// The frames --seconds asks for, at least one; 0 without it.
long framesOfSeconds(const CommandLine& commandLine) {
    if (!commandLine.hasSeconds) return 0;
    return std::max(1L, framesIn(frameClockOf(commandLine), commandLine.seconds));
}

// The video's length in frames: --seconds, else up to the end of the track; 0 when a later
// start leaves nothing of the track.
long framesFor(const RenderSession& session, double trackSeconds) {
    const CommandLine& commandLine = session.commandLine;
    const FrameClock clock = frameClockOf(commandLine);
    if (commandLine.hasSeconds) return framesOfSeconds(commandLine);
    return std::max(0L, framesIn(clock, trackSeconds) - session.firstFrame);
}

// Runs every tick up to number `tick`, each after the analysis due at its instant; no frame
// is drawn. False when the demo cannot go on.
bool runTicksUntil(RenderSession& session, long tick) {
    while (ticksDone < tick) {
        ++ticksDone;
        analyzeUntil(session.audio, tickClockSeconds());
        if (!currentPhase->tick()) {
            logError("Error: the cube demo could not be set up\n");
            return false;
        }
    }
    return true;
}

// The phases' console chatter (shuffle moves, switch messages) would tear the progress line
// apart; it goes nowhere while frames are rendered.
struct QuietStdout {
    int devNull = open("/dev/null", O_WRONLY);
    StdoutRedirect redirect{devNull};
    ~QuietStdout() {
        if (devNull >= 0) close(devNull);
    }
};

// The grid phase set up as the live start-up does, for a window of the video's size.
bool startPhasesOffscreen(const CommandLine& commandLine) {
    demoClock = tickClockSeconds;
    if (!initShaders()) {
        logErrorTo(stdout, "Shader initialization failed\n");
        return false;
    }
    setUpGridPhase(commandLine.width, commandLine.height);
    return true;
}

bool writeReadBackFrame(VideoWriter& writer, const FrameTarget& target, long frame) {
    const std::uint8_t* pixels = mapFramePixels(target, frame);
    if (!pixels) {
        logError("Error: frame %ld could not be read back\n", frame);
        return false;
    }
    const bool written = writeVideoFrame(writer, pixels);
    unmapFramePixels();
    return written;
}

// The frame whose pixels are on their way back from the GPU while the next one is drawn, and
// what one renderFrames call has handed to the writer.
struct FrameInFlight {
    long frame = -1;       // the frame being read back; -1 when none waits
    long written = 0;      // frames handed to the writer
    bool refused = false;  // a frame could not be read back or written: nothing more is
};

// Hands the frame in flight to the writer, if one waits and nothing was refused before.
void handOverFrameInFlight(RenderSession& session, FrameInFlight& inFlight) {
    if (inFlight.frame < 0 || inFlight.refused) return;
    if (!writeReadBackFrame(*session.writer, session.target, inFlight.frame)) {
        inFlight.refused = true;
        return;
    }
    inFlight.frame = -1;
    ++inFlight.written;
}

}  // namespace

// Video frame k shows the state after the ticks ticksBeforeFrame gives for its instant (the
// ticks between two frames run undrawn); its pixels are handed over while frame k + 1 is drawn.
RenderRun renderFrames(RenderSession& session, long frames) {
    const CommandLine& commandLine = session.commandLine;
    const FrameClock clock = frameClockOf(commandLine);
    RenderRun run;
    RenderProgress progress = startRenderProgress(frames, stderr);
    QuietStdout quiet;
    FrameInFlight inFlight;
    for (long done = 0; done < frames && renderInterruptSignal() == 0; ++done) {
        const long frame = session.framesDone;            // numbers go on from an earlier call
        const long instant = session.firstFrame + frame;  // counted from demo time 0
        if (!runTicksUntil(session, ticksBeforeFrame(clock, instant))) {
            run.failed = true;
            break;
        }
        session.framesDone = frame + 1;
        currentPhase->draw(commandLine.width, commandLine.height);
        queueFrameReadback(session.target, frame);
        handOverFrameInFlight(session, inFlight);
        if (inFlight.refused) break;
        inFlight.frame = frame;
        const std::vector<float>& samples = takeSampleFramesUntil(
            session.audio, sampleFramesBefore(clock, instant + 1, session.audio.sampleRate));
        writeVideoAudio(*session.writer, samples.data(), samples.size() / session.audio.channels);
        showRenderProgress(progress, done + 1);
    }
    if (!run.failed) handOverFrameInFlight(session, inFlight);
    run.framesWritten = inFlight.written;
    // A writer that failed has its own reason; a frame that could not be read back has not.
    if (inFlight.refused && videoWriterError(*session.writer).empty()) run.failed = true;
    endRenderProgress(progress, run.framesWritten);
    return run;
}

namespace {

void printSummary(const CommandLine& commandLine, long frames, double wallSeconds) {
    const FrameClock clock = frameClockOf(commandLine);
    char length[32], wall[32];
    formatDuration(frameSeconds(clock, frames), length, sizeof length);
    formatDuration(wallSeconds, wall, sizeof wall);
    logInfo("Rendered %s: %s (%.3f s), %ld frames at %s fps, %dx%d, in %s (%.1f fps)\n",
            commandLine.renderPath.c_str(), length, frameSeconds(clock, frames), frames,
            frameRateText(clock).c_str(), commandLine.width, commandLine.height, wall,
            wallSeconds > 0.0 ? frames / wallSeconds : 0.0);
}

int finishRender(RenderSession& session, const RenderRun& run, double wallSeconds) {
    const CommandLine& commandLine = session.commandLine;
    // A failure keeps nothing; so does a render stopped before its first frame.
    if (run.failed || run.framesWritten == 0) {
        discardVideoWriter(*session.writer);
        if (run.failed) return 1;
    }
    if (run.framesWritten == 0 && renderInterruptSignal() != 0)
        return reportCutBeforeFirstFrame(commandLine);
    // A join takes a segment whole or not at all, so a part of one is no use to keep.
    if (!session.segmentRecord.empty() && run.framesWritten < session.frames) {
        discardVideoWriter(*session.writer);
        setFileToRemoveOnAbort("");
        logWarning("Segment cut short by %s: %s was not written\n", renderInterruptName(),
                   commandLine.renderPath.c_str());
        return renderInterruptExitCode();
    }
    const std::string writeError = videoWriterError(*session.writer);
    std::string closeError;
    const bool closed = closeVideoWriter(*session.writer, &closeError);
    setFileToRemoveOnAbort("");  // finished, or kept under its own name after a failure
    if (!writeError.empty() || !closed) {
        logError("Error: writing %s failed: %s\n", commandLine.renderPath.c_str(),
                 (writeError.empty() ? closeError : writeError).c_str());
        return 1;
    }
    removeEarlierFramesBeyond(commandLine, run.framesWritten);
    // Every frame written is a finished render, whatever signal came while it was closed.
    if (run.framesWritten < session.frames) {
        logWarning("Render cut short by %s: %s holds the first %ld of %ld frames (%.3f s)\n",
                   renderInterruptName(), commandLine.renderPath.c_str(), run.framesWritten,
                   session.frames, frameSeconds(frameClockOf(commandLine), run.framesWritten));
        return renderInterruptExitCode();
    }
    printSummary(commandLine, session.frames, wallSeconds);
    return 0;
}

// Decoding runs on to the end of the track before its length is known; a signal is looked
// at while it does.
bool waitForWholeTrack() {
    while (!audio_player->decoding_finished()) {
        if (renderInterruptSignal() != 0) return false;
        audio_player->wait_until_decoded(SIZE_MAX, kInterruptLatency);
    }
    // The beat map follows the decoder; an hours-long track's takes seconds more.
    while (!audio_player->wait_for_beat_map(kInterruptLatency)) {
        if (renderInterruptSignal() != 0) return false;
    }
    return true;
}

// A size whose frames cannot be held is refused before anything is decoded or drawn.
bool framesFitInMemory(const CommandLine& commandLine) {
    const std::uint64_t available = AudioAnalysis::read_available_memory();
    const std::uint64_t needed = static_cast<std::uint64_t>(commandLine.width) *
                                 static_cast<std::uint64_t>(commandLine.height) *
                                 kRenderBytesPerPixel;
    if (available == 0 || needed <= available) return true;
    logError(
        "Error: a %dx%d render needs about %.1f GB of memory, but only %.1f GB is "
        "available; choose a smaller --size\n",
        commandLine.width, commandLine.height, needed / 1e9, available / 1e9);
    return false;
}

// The demo runs undrawn up to a later start, looking for a signal at every tick: a render
// stopped here has touched no file. False when stopped or when the demo cannot go on.
bool runUpToFirstFrame(RenderSession& session) {
    if (session.firstFrame == 0) return true;  // the first frame's own ticks run with it
    const FrameClock clock = frameClockOf(session.commandLine);
    const long firstTick = ticksBeforeFrame(clock, session.firstFrame);
    QuietStdout quiet;
    RenderProgress progress =
        startRunUpProgress(firstTick, frameSeconds(clock, session.firstFrame), stderr);
    while (ticksDone < firstTick && renderInterruptSignal() == 0) {
        if (!runTicksUntil(session, ticksDone + 1)) return false;
        showRenderProgress(progress, ticksDone);
    }
    endRenderProgress(progress, ticksDone);
    return renderInterruptSignal() == 0;
}

// A segment renders its share of the whole render's frames; the ones before it are run up to
// as a later start's are. False after a message when it would have none.
bool narrowToSegment(RenderSession& session) {
    const CommandLine& commandLine = session.commandLine;
    const SegmentRecord record = describeSegment(commandLine, session.frames, session.firstFrame,
                                                 musicFingerprint(commandLine.musicPath));
    if (record.frames.end == record.frames.first) {
        logError("Error: the whole render has %ld frames, too few for %d segments\n",
                 session.frames, commandLine.segmentCount);
        return false;
    }
    logInfo("Segment %d of %d: frames %ld to %ld of the whole render's %ld\n", record.index,
            record.count, record.frames.first, record.frames.end - 1, session.frames);
    session.segmentRecord = segmentRecordText(record);
    session.firstFrame += record.frames.first;
    session.frames = record.frames.end - record.frames.first;
    return true;
}

bool openWriter(RenderSession& session) {
    const CommandLine& commandLine = session.commandLine;
    VideoSettings settings;
    settings.path = commandLine.renderPath;
    settings.width = commandLine.width;
    settings.height = commandLine.height;
    settings.crf = commandLine.crf;
    settings.sampleRate = session.audio.sampleRate;
    settings.channels = session.audio.channels;
    settings.frameRateNumerator = commandLine.fpsNumerator;
    settings.frameRateDenominator = commandLine.fpsDenominator;
    settings.replace = commandLine.overwrite;
    // A segment's music is encoded once, by the join.
    settings.sound = session.segmentRecord.empty();
    if (!settings.sound) settings.tags = {{kSegmentTagKey, session.segmentRecord}};
    std::string error;
    session.writer = openVideoWriter(settings, &error);
    if (session.writer) {
        setFileToRemoveOnAbort(videoWriterPartFile(*session.writer));
        return true;
    }
    logError("Error: cannot write %s: %s\n", commandLine.renderPath.c_str(), error.c_str());
    return false;
}

}  // namespace

bool openRenderSession(RenderSession& session, const CommandLine& commandLine) {
    session.commandLine = commandLine;
    installRenderSignalHandlers();
    seedRandomSources(commandLine.seed);
    logInfo("Initializing audio system...\n");
    const bool loaded = initAudio(commandLine.musicPath) && waitForWholeTrack();
    if (renderInterruptSignal() != 0) return false;
    if (!loaded || !startOfflineAudio(session.audio, *audio_player)) {
        logError("Error: a video needs music, and %s could not be loaded\n",
                 commandLine.musicPath.c_str());
        return false;
    }
    std::string error;
    if (!createOffscreenContext(&error)) {
        logError("Error: no OpenGL context for rendering: %s\n", error.c_str());
        return false;
    }
    logDebug("OpenGL offscreen: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    if (!createFrameTarget(session.target, commandLine.width, commandLine.height, &error)) {
        logError("Error: %s\n", error.c_str());
        return false;
    }
    if (!startPhasesOffscreen(commandLine)) return false;
    // The video begins at the first frame instant at or after --start; its sound there too.
    const FrameClock clock = frameClockOf(commandLine);
    session.firstFrame = firstFrameAt(clock, commandLine.start);
    session.frames = framesFor(session, audio_player->duration);
    if (session.frames == 0) {
        logError(
            "Error: --start %.3f is at or past the end of the track (%.3f s); give "
            "--seconds to render the music's loop from there\n",
            commandLine.start, audio_player->duration.load());
        return false;
    }
    if (commandLine.segmentCount > 0 && !narrowToSegment(session)) return false;
    session.audio.framesHandedOut =
        sampleFramesBefore(clock, session.firstFrame, session.audio.sampleRate);
    // The frame count of a render to the track's end is known only now.
    if (!outputMayBeWritten(commandLine, session.frames) || !runUpToFirstFrame(session))
        return false;
    // The last moment at which stopping leaves every file as it was.
    if (renderInterruptSignal() != 0) return false;
    return openWriter(session);
}

void closeRenderSession(RenderSession& session) {
    if (session.writer) {
        std::string ignored;  // after a failure, already reported
        closeVideoWriter(*session.writer, &ignored);
        session.writer.reset();
    }
    releaseFrameTarget(session.target);
    cleanupAudio();
    destroyOffscreenContext();
}

int runRender(const CommandLine& commandLine) {
    // Before any work, with the frames --seconds asks for; without it, the first.
    const long knownFrames = std::max(1L, framesOfSeconds(commandLine));
    if (!outputMayBeWritten(commandLine, knownFrames) || !framesFitInMemory(commandLine)) return 1;
    RenderSession session;
    const auto setUpStart = std::chrono::steady_clock::now();
    if (!openRenderSession(session, commandLine)) {
        closeRenderSession(session);
        return renderInterruptSignal() == 0 ? 1 : reportCutBeforeFirstFrame(commandLine);
    }
    logDebug("Set-up (decoding, beat map, context, run-up, writer) took %.2f s\n",
             secondsSince(setUpStart));
    const FrameClock clock = frameClockOf(commandLine);
    logInfo("Rendering %ld frames (%.3f s) at %s fps from %.3f s at %dx%d into %s\n",
            session.frames, frameSeconds(clock, session.frames), frameRateText(clock).c_str(),
            frameSeconds(clock, session.firstFrame), commandLine.width, commandLine.height,
            commandLine.renderPath.c_str());
    logDebug("Frame clock: %s frames against %s ticks a second; the first frame shows tick %ld\n",
             frameRateText(clock).c_str(), frameRateText(TICK_FRAME_CLOCK).c_str(),
             ticksBeforeFrame(clock, session.firstFrame));
    const auto start = std::chrono::steady_clock::now();
    const RenderRun run = renderFrames(session, session.frames);
    const int exitCode = finishRender(session, run, secondsSince(start));
    closeRenderSession(session);
    return exitCode;
}
