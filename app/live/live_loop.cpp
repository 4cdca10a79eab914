// SPDX-License-Identifier: GPL-3.0-or-later
// The live window's loop: the toolkit's callbacks as thin adapters onto the current phase.

#include "app/live/live_loop.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "app/live/tick_pacer.h"
#include "app/phase.h"
#include "common/globals.h"
#include "common/log.h"
#include "visualizer/visualizer.h"

namespace {

TickPacer pacer;  // the ticks the clock says are due, or one per frame without keep-time

double toolkitElapsedSeconds() {
    return glutGet(GLUT_ELAPSED_TIME) / 1000.0;
}

// The ticks due, then one frame. A phase that changes during them takes its first step on a
// timer of its own, as it always did.
void onTimer(int) {
    if (glutGetWindow() == 0) return;  // the window was closed; the event loop is ending
    const int due = ticksDueAt(pacer, toolkitElapsedSeconds());
    if (due == 0) {  // the posted frame comes first; the toolkit runs a 0-ms timer at once
        glutTimerFunc(1, onTimer, 0);
        return;
    }
    for (int tick = 0; tick < due; ++tick) {
        const PhaseCallbacks* ticked = currentPhase;
        if (!currentPhase->tick()) return;  // no timer re-armed: the window stops animating
        countTick(pacer);
        if (currentPhase != ticked) {
            glutTimerFunc(0, onTimer, 0);
            return;
        }
    }
    glutPostRedisplay();
    glutTimerFunc(millisecondsToNextTick(pacer, toolkitElapsedSeconds()), onTimer, 0);
}

void onDisplay() {
    countFrame(pacer);
    if (currentPhase->draw(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT))) {
        glutSwapBuffers();
    }
}

// The cube demo's keys ask for their own redraw; the grid redraws every tick anyway.
void onKey(unsigned char key, int, int) {
    currentPhase->key(key);
}

void onSpecialKey(int key, int, int) {
    if (currentPhase->specialKey) currentPhase->specialKey(key);
}

}  // namespace

void useToolkitClock() {
    demoClock = toolkitElapsedSeconds;
}

void runLiveLoop(bool keepTime) {
    pacer = TickPacer{};
    pacer.keepTime = keepTime;
    if (keepTime) {
        logDebug(
            "Live clock: the toolkit's; a tick every %d ms, up to %d missed ones run "
            "before a frame\n",
            TICK_MILLISECONDS, MAX_CATCH_UP_TICKS);
    } else {
        logDebug("Live clock: the toolkit's; one tick per frame, %d ms apart at the most\n",
                 TICK_MILLISECONDS);
    }
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(reshapeWindow);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutTimerFunc(0, onTimer, 0);
    glutMainLoop();
}
