// SPDX-License-Identifier: GPL-3.0-or-later
// The whole first phase set up in the test's GL context, in the program's start-up order,
// with the window size the program starts with.
#pragma once

#include <gtest/gtest.h>

#include "common/globals.h"
#include "tests/support/gl_context.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/visualizer.h"

inline void setUpWholeGrid() {
    static bool ready = false;
    if (ready) return;
    ensureGlContext();
    testing::internal::CaptureStdout();  // start-up chatter
    const bool built = gridRainInProgram() != 0 || initShaders();
    windowWidth = 800;
    windowHeight = 500;
    initVisualizer();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(built);
    ready = true;
}
