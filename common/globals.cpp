// SPDX-License-Identifier: GPL-3.0-or-later
// Definitions and start values of the program-wide globals.

#include "common/globals.h"

namespace {
std::random_device rd("default");
}

float globalTime = 0.0f;
std::mt19937 globalRng(rd());

int windowWidth = 800;
int windowHeight = 600;  // main sets 500 before the window exists
