// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's start-up: toolkit, window, extension loader, grid programs, the music,
// then the event loop until the window closes.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>

#include "app/bridge/audio_bridge.h"
#include "app/live/live_loop.h"
#include "app/live/toolkit_errors.h"
#include "app/options/command_line.h"
#include "common/globals.h"
#include "visualizer/visualizer.h"

namespace {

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

int runLiveWindow(int argc, char** argv, const CommandLine& commandLine,
                  const std::string& mp3Path) {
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
    runLiveLoop(commandLine.keepTime);

    // The window was closed: the user wants the program to end.
    std::printf("Rubik's Cube Program start\n");
    cleanupAudio();
    return 0;
}
