// Process entry: banner, MP3 path, window, start-up order, and the event loop.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bridge/audio_bridge.h"
#include "app/options/command_line.h"
#include "app/options/default_track.h"
#include "app/phase.h"
#include "app/live/toolkit_errors.h"
#include "app/live/live_loop.h"
#include "app/render/render.h"
#include "common/globals.h"
#include "visualizer/visualizer.h"

namespace {

void printBanner() {
    std::printf("🎵 Tavorine Visualizer\n");
    std::printf("%s\n", std::string(39, '=').c_str());
}

void printHelp() {
    std::printf("\nControls:\n");
    std::printf("  SPACE - Play/Pause audio\n");
    std::printf("  S     - Stop audio\n");
    std::printf("  R     - Restart audio\n");
    std::printf("  I     - Show audio info\n");
    std::printf("  H     - Show help\n");
    std::printf("  F11   - Full screen on/off\n");
    std::printf("  ESC   - Exit\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Lines reach a pipe or a log file as they are printed, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The software renderer allocates and frees large buffers every frame; keeping them in
    // the heap instead of handing them back to the system saves thousands of page faults.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    CommandLine commandLine;
    const int parseExit = parseCommandLine(argc, argv, commandLine);
    if (parseExit >= 0) return parseExit;
    if (commandLine.listDevices) return printAudioDevices();
    if (commandLine.hasSeed) seedRandomSources(commandLine.seed);
    printBanner();
    // A capture device that cannot be opened ends the program before any window appears.
    if (commandLine.capture && !initCapture(commandLine.captureDevice)) return 1;
    std::string mp3Path;
    if (!commandLine.capture) {
        if (commandLine.musicPath.empty()) {
            mp3Path = defaultTrackPath(executablePath());
            std::printf("No MP3 file specified, trying default: %s\n", mp3Path.c_str());
        } else {
            mp3Path = commandLine.musicPath;
            std::printf("MP3 file specified: %s\n", mp3Path.c_str());
        }
    }
    if (!commandLine.renderPath.empty()) {
        CommandLine render = commandLine;
        render.musicPath = mp3Path;
        return runRender(render);
    }

    glutInitErrorFunc(reportToolkitError);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);

    windowWidth = commandLine.windowed ? commandLine.windowWidth : 800;
    windowHeight = commandLine.windowed ? commandLine.windowHeight : 500;
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Tavorine");
    if (!commandLine.windowed) glutFullScreen();

    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        std::printf("GLEW init failed: %s\n",
                    reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        return 1;
    }
    glGetError();  // GLEW's probing can leave an error flag that is not ours

    if (!initShaders()) {
        std::printf("Shader initialization failed\n");
        return 1;
    }

    if (!commandLine.capture) {
        std::printf("Initializing audio system...\n");
        if (!initAudio(mp3Path)) {
            std::printf("Audio initialization failed, continuing without audio\n");
        } else {
            startAudioPlayback();
        }
    }

    initVisualizer();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    printHelp();

    std::atexit(cleanupAudio);
    useToolkitClock();
    runLiveLoop();

    // The window was closed: the user wants the program to end.
    std::printf("Rubik's Cube Program start\n");
    cleanupAudio();
    return 0;
}
