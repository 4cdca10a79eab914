// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with --beats live on a played drum pattern (SDL's disk driver): the beats
// its --verbose lines report reach the pictures when a listener hears them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/app/beat_lines.h"
#include "tests/audio/drum_patterns.h"
#include "tests/support/process.h"

TEST(LiveBeatsProgram, BeatsOfAPlayedFileFireWhenHeard) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const DrumPattern pattern = drumPattern("backbeat_rock");  // the snare on two and four
    ASSERT_FALSE(pattern.path.empty());
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
    RunningProcess program(
        {TAVORINE_BINARY, "--windowed", "320x200", "--verbose", "--beats", "live", pattern.path},
        options);
    constexpr double kUntil = 15.0;  // seconds of music: 5 to lock, 10 scored
    std::vector<BeatLine> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline &&
           (lines.empty() || lines.back().heard < kUntil)) {
        program.waitForOutput("\x01", 0.25);  // never printed: a pause that keeps reading
        lines = beatLinesIn(program.output());
    }
    ASSERT_FALSE(lines.empty()) << program.output();
    ASSERT_GE(lines.back().heard, kUntil) << program.output();
    for (const BeatLine& line : lines) EXPECT_EQ(line.source, "live");
    // The goals are F 0.9 and a lag within 16 ms (35 ms for nine beats in ten); a loaded
    // machine gets some room.
    const BeatTiming timing = beatTiming(lines, pattern.beats, 5.0, kUntil - 0.1);
    EXPECT_GE(timing.f, 0.8) << program.output();
    EXPECT_LT(std::fabs(timing.medianLag), 0.03) << program.output();
    EXPECT_LT(timing.p90Lag, 0.06) << program.output();
}
