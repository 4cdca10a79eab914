// SPDX-License-Identifier: GPL-3.0-or-later
// How far the cameras stand back in a window taller than wide.

#include "common/globals.h"

float portraitDistanceScale(int width, int height) {
    if (width <= 0 || height <= width) return 1.0f;  // landscape, square, or minimised
    return static_cast<float>(height) / static_cast<float>(width);
}
