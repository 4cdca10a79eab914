// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's frame count and median frame time behind the phase switch's debug line.

#include <gtest/gtest.h>
#include <string>

#include "visualizer/render/grid_renderer.h"
#include "visualizer/visualizer.h"

namespace {

TEST(FirstPhaseSummary, CountsEveryFrameAndReportsTheMedian) {
    EXPECT_EQ(medianGridFrameMilliseconds(), 0.0);  // before any frame
    // A slow first frame (shader variants) must not pull the median up.
    for (double ms : {250.0, 41.0, 39.0, 44.0, 40.0}) recordGridFrameTime(ms);
    EXPECT_EQ(gridFramesRecorded(), 5);
    EXPECT_DOUBLE_EQ(medianGridFrameMilliseconds(), 41.0);
    GridState grid;
    grid.time = 47.5f;
    grid.ticksRun = 2969;
    testing::internal::CaptureStdout();
    printFirstPhaseSummary(grid);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Debug: first phase ran 5 frames, globalTime 47.50 s, median frame 41.0 ms (2969 "
              "ticks run, 5 frames drawn)\n");
}

TEST(FirstPhaseSummary, FramesBeyondTheKeptTimesAreStillCounted) {
    const int before = gridFramesRecorded();
    for (int i = 0; i < 10000; ++i) recordGridFrameTime(30.0);
    EXPECT_EQ(gridFramesRecorded(), before + 10000);
    EXPECT_DOUBLE_EQ(medianGridFrameMilliseconds(), 30.0);
}

}  // namespace
