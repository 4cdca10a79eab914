// SPDX-License-Identifier: GPL-3.0-or-later
// The whole first phase set up in the test's GL context, in the program's start-up order,
// with the window size the program starts with.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/gl_context.h"
#include "visualizer/render/grid_renderer.h"
#include "visualizer/visualizer.h"

// The state the whole grid was set up with; tests change it and draw it.
inline GridState& wholeGrid() {
    static GridState grid;
    return grid;
}

inline void setUpWholeGrid() {
    static bool ready = false;
    if (ready) return;
    ensureGlContext();
    testing::internal::CaptureStdout();  // start-up chatter
    const bool built = gridRainInProgram() != 0 || initShaders();
    wholeGrid() = newGridState(800, 500);
    initVisualizer(wholeGrid());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(built);
    ready = true;
}
