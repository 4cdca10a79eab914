// The first phase's 16 ms tick and the switch to the cube demo at 65 s of toolkit time.

#include "app/phase.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>

#include "app/audio_bridge.h"
#include "common/globals.h"
#include "cube/cube.h"
#include "visualizer/visualizer.h"

void update(int) {
    if (glutGetWindow() == 0) return;  // the window was closed; the event loop is ending
    globalTime += 0.016f;
    if (glutGet(GLUT_ELAPSED_TIME) / 1000.0 >= PHASE_SWITCH_SECONDS) {
        switchToCubeDemo();
        return;  // the grid's tick ends for good
    }
    deliverPendingBeats();
    if (audioIsPlaying()) applyAudioModulation();
    glutPostRedisplay();
    glutTimerFunc(16, update, 0);
}

bool switchToCubeDemo() {
    std::printf("Transitioning to Rubik's Cube demo\n");
    printFirstPhaseSummary();
    releaseGridObjects();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    globalTime = 0.0f;

    if (!initShadersRubik() || !initBuffersRubik() || !initMirrorFloor()) {
        std::printf("Failed to initialize Rubik's cube components\n");
        return false;
    }
    glutDisplayFunc(displayRubik);
    glutKeyboardFunc(keyboardRubik);
    glutSpecialFunc(specialKeyboard);
    glutTimerFunc(0, updateRubik, 0);
    glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    startAutomaticShuffle();
    return true;
}
