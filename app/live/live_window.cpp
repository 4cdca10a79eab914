// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's start-up: toolkit, window, extension loader, grid programs, the music,
// then the event loop until the window closes.

#include "app/live/live_window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>

#include "app/bridge/audio_bridge.h"
#include "app/live/live_loop.h"
#include "app/live/toolkit_errors.h"
#include "app/options/command_line.h"
#include "app/phase.h"
#include "common/globals.h"
#include "common/log.h"
#include "visualizer/visualizer.h"

namespace {

// The [ and ] line prints kAvOffsetStepMs with no decimals, so a step of 10.0 reads "10 ms".
void printHelp() {
    logInfo("\nControls:\n");
    logInfo("  SPACE - Play/Pause audio\n");
    logInfo("  S     - Stop audio\n");
    logInfo("  R     - Restart audio\n");
    logInfo("  I     - Show audio info\n");
    logInfo("  [ ]   - Beats %.0f ms earlier / later\n", kAvOffsetStepMs);
    logInfo("  H     - Show help\n");
    logInfo("  F11   - Full screen on/off\n");
    logInfo("  ESC   - Exit\n\n");
}

}  // namespace

int runLiveWindow(int argc, char** argv, const CommandLine& commandLine,
                  const std::string& mp3Path) {
    // Installed before glutInit so that a fatal error during initialisation already goes to
    // reportToolkitError, which prints it and exits with 1.
    glutInitErrorFunc(reportToolkitError);
    glutInit(&argc, argv);
    // Closing the window then returns from glutMainLoop instead of ending the process, so the
    // lines after runLiveLoop run.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);

    // Full screen still creates an 800x500 window first, and that size, not the screen's, is what
    // setUpGridPhase receives below.
    const int width = commandLine.windowed ? commandLine.windowWidth : 800;
    const int height = commandLine.windowed ? commandLine.windowHeight : 500;
    glutInitWindowSize(width, height);
    glutCreateWindow("Tavorine");
    if (!commandLine.windowed) glutFullScreen();

    // glewInit needs the current context that glutCreateWindow made, so it cannot move above it; a
    // failure here or in initShaders returns exit code 1.
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        logErrorTo(stdout, "GLEW init failed: %s\n",
                   reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        return 1;
    }
    glGetError();  // GLEW's probing can leave an error flag that is not ours
    logDebug("OpenGL in the window: %s, %s\n",
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    if (!initShaders()) {
        logErrorTo(stdout, "Shader initialization failed\n");
        return 1;
    }

    // A failed audio start is not fatal: the window runs without music. With capture, no file is
    // loaded here.
    if (!commandLine.capture) {
        logInfo("Initializing audio system...\n");
        if (!initAudio(mp3Path)) {
            logWarningTo(stdout, "Audio initialization failed, continuing without audio\n");
        } else {
            startAudioPlayback();
        }
    }

    setUpGridPhase(width, height);
    printHelp();

    // Registered so that a std::exit, such as reportToolkitError's, still releases the audio; it
    // is also called directly once the loop returns.
    std::atexit(cleanupAudio);
    useToolkitClock();
    runLiveLoop(commandLine.keepTime);

    // The window was closed: the user wants the program to end.
    logInfo("Rubik's Cube Program start\n");
    cleanupAudio();
    return 0;
}
