// SPDX-License-Identifier: GPL-3.0-or-later
// Which tick a video frame shows at each rate, where a later start begins, how much music a
// frame spans; and how many ticks the live window runs before a frame, with and without
// keep-time, against a clock the test moves.

#include <gtest/gtest.h>

#include <cmath>

#include "app/live/tick_pacer.h"
#include "app/render/frame_clock.h"

namespace {

const FrameClock kTick{125, 2};

TEST(FrameClock, EachFrameShowsTheLastTickAtOrBeforeItsInstant) {
    struct Case {
        FrameClock clock;
        long frame;
        long ticks;  // ticks run before the frame; tick n runs at (n - 1) x 16 ms
    };
    for (const Case& c : {Case{kTick, 0, 1},
                          {kTick, 1, 2},
                          {kTick, 4062, 4063},
                          {{60, 1}, 0, 1},
                          {{60, 1}, 1, 2},           // 16.7 ms: tick 2 ran at 16 ms
                          {{60, 1}, 24, 26},         // 400 ms is tick 26's own instant
                          {{60, 1}, 23, 24},         // 383.3 ms: tick 25 is not due until 384 ms
                          {{30, 1}, 3, 7},           // 100 ms: tick 7 ran at 96 ms
                          {{24, 1}, 3, 8},           // 125 ms: tick 8 ran at 112 ms, tick 9 at 128
                          {{25, 1}, 2, 6},           // 80 ms exactly
                          {{50, 1}, 1, 2},           // 20 ms
                          {{30, 1}, 1950, 4063}}) {  // 65 s: the switch's tick
        EXPECT_EQ(ticksBeforeFrame(c.clock, c.frame), c.ticks)
            << c.clock.numerator << "/" << c.clock.denominator << " frame " << c.frame;
        // The tick shown is at or before the frame's instant, the next one after it.
        const double shown = (c.ticks - 1) * 0.016, next = c.ticks * 0.016;
        EXPECT_LE(shown, frameSeconds(c.clock, c.frame) + 1e-12);
        EXPECT_GT(next, frameSeconds(c.clock, c.frame) + 1e-12);
    }
}

TEST(FrameClock, StartsLengthsAndMusicSpansFallOnFrameInstants) {
    struct Case {
        FrameClock clock;
        double seconds;
        long firstFrame, frames;
        unsigned long samplesBeforeFirst;  // at 44 100 Hz
    };
    for (const Case& c : {Case{{60, 1}, 0.0, 0, 0, 0},
                          {{60, 1}, 60.0, 3600, 3600, 2646000},
                          {{25, 1}, 1.2, 30, 30, 52920},  // not 30.000000001 frames
                          {{30, 1}, 0.01, 1, 0, 1470},    // the next instant at or after
                          {{24, 1}, 1.5, 36, 36, 66150},
                          {kTick, 1.5, 94, 94, 66326},   // 93.75: 1.504 s, 66326.4 samples
                          {kTick, 0.016, 1, 1, 706}}) {  // 705.6 rounds up
        EXPECT_EQ(firstFrameAt(c.clock, c.seconds), c.firstFrame) << c.seconds;
        EXPECT_EQ(framesIn(c.clock, c.seconds), c.frames) << c.seconds;
        EXPECT_EQ(sampleFramesBefore(c.clock, c.firstFrame, 44100), c.samplesBeforeFirst)
            << c.seconds;
    }
    EXPECT_EQ(frameRateText(kTick), "62.5");
    EXPECT_EQ(frameRateText({30, 1}), "30");
}

// Frames that take `frameSeconds` each: the ticks the live window runs over `seconds`.
long ticksOverSlowFrames(bool keepTime, double frameSeconds, double seconds) {
    TickPacer pacer;
    pacer.keepTime = keepTime;
    for (double now = 0.5; now < 0.5 + seconds; now += frameSeconds) {
        const int due = ticksDueAt(pacer, now);
        EXPECT_GE(due, 1);
        EXPECT_LE(due, MAX_CATCH_UP_TICKS);
        for (int tick = 0; tick < due; ++tick) countTick(pacer);
        countFrame(pacer);
    }
    return pacer.ticksRun;
}

TEST(TickPacer, KeepTimeRunsTheMissedTicksAndOtherwiseOnePerFrame) {
    // 57 ms frames for 10 s: 176 frames; 626 ticks fall due in that time.
    EXPECT_NEAR(ticksOverSlowFrames(false, 0.057, 10.0), 176, 1);
    EXPECT_NEAR(ticksOverSlowFrames(true, 0.057, 10.0), 10.0 / 0.016, 4);
    // Frames faster than a tick still take one tick each.
    EXPECT_EQ(ticksOverSlowFrames(true, 0.010, 1.0), 100);
}

TEST(TickPacer, AStallIsMadeUpEightTicksAFrameAndTheNextTickWaitsItsTurn) {
    TickPacer pacer;
    pacer.keepTime = true;
    ASSERT_EQ(ticksDueAt(pacer, 2.0), 1);  // the first tick, at once
    countTick(pacer);
    countFrame(pacer);
    EXPECT_NEAR(millisecondsToNextTick(pacer, 2.004), 12, 1);
    // A one-second stall: 62 ticks are due, eight run before each frame until they are done.
    long caughtUp = 0;
    int frames = 0;
    for (double now = 3.0; caughtUp < 62; now += 0.001, ++frames) {
        const int due = ticksDueAt(pacer, now);
        EXPECT_LE(due, MAX_CATCH_UP_TICKS);
        for (int tick = 0; tick < due; ++tick) countTick(pacer);
        // The toolkit may call the timer again before it draws: nothing more runs until then.
        if (due == MAX_CATCH_UP_TICKS) {
            EXPECT_EQ(ticksDueAt(pacer, now), 0);
        }
        countFrame(pacer);
        caughtUp += due;
        if (caughtUp < 62) {
            EXPECT_EQ(millisecondsToNextTick(pacer, now), 0) << "still behind";
        }
    }
    EXPECT_EQ(frames, 8);  // 7 x 8 + 6
    EXPECT_EQ(pacer.ticksRun, 63);
    TickPacer plain;
    plain.keepTime = false;
    EXPECT_EQ(millisecondsToNextTick(plain, 9.0), 16);
}

}  // namespace
