// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen or a window: the F11 key of both phases.
#pragma once

// Toggles full screen when `specialKey` (a GLUT special key code) is F11; returns whether it
// was. Leaving full screen gives the window back its size from before.
bool toggleFullScreenOnF11(int specialKey);
