// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen on and off with F11, the same in both phases.

#include "common/window_mode.h"

#include <GL/freeglut.h>

bool toggleFullScreenOnF11(int specialKey) {
    if (specialKey != GLUT_KEY_F11) return false;
    glutFullScreenToggle();
    return true;
}
