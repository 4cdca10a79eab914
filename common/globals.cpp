// SPDX-License-Identifier: GPL-3.0-or-later
// Start value of the cube's clock.

#include "common/globals.h"

float globalTime = 0.0f;
