// SPDX-License-Identifier: GPL-3.0-or-later
// An offscreen frame of render mode against the frame the live window shows for the same
// tick: same seed, a silent track so that the music cannot differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/phase.h"
#include "common/globals.h"
#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/gl_context.h"
#include "tests/support/process.h"
#include "visualizer/effects/effects.h"
#include "visualizer/visualizer.h"

namespace {

constexpr int kWidth = 640, kHeight = 400;
// 3.2 s: the pixels half-way through their rain-in, each at its own height and brightness.
constexpr int kTicks = 200;
constexpr unsigned kSeed = 7;

// Frame kTicks - 1 of a PNG render, as RGB rows bottom-up like a framebuffer read.
std::string renderedFrame(const std::string& track) {
    const std::string pattern = fixtureDirectory() + "/live%05d.png";
    const ProcessResult result = render(
        {"--render", pattern, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
         "--seconds", std::to_string(kTicks * 0.016), "--fps", "tick", "--seed",
         std::to_string(kSeed), track},
        590);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    char png[64];
    std::snprintf(png, sizeof png, "/live%05d.png", kTicks - 1);
    const std::string raw = fixtureDirectory() + "/live.rgb";
    shellOutput("ffmpeg -v error -y -i '" + fixtureDirectory() + png +
                "' -vf vflip -f rawvideo -pix_fmt rgb24 '" + raw + "'");
    return readFile(raw);
}

TEST(RenderMatchesLive, OffscreenFrameEqualsTheWindowsFrameForTheSameTick) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "minutes of frames at the sanitizers' pace; the render tests run there";
#endif
    const std::string track = makeMp3("silence.mp3", "sine 440 vol 0", 12.0, 44100, 2);
    const std::string offscreen = renderedFrame(track);
    ASSERT_EQ(offscreen.size(), size_t(kWidth) * kHeight * 3);

    // The live loop's own per-tick functions in a window of the same size.
    ensureGlContext(kWidth, kHeight);
    demoClock = [] { return 0.0; };  // the phase switch stays far away
    seedRandomSources(kSeed);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(initShaders());
    setUpGridPhase(kWidth, kHeight);
    // Before 12 s a frame changes no state, so only the last tick needs drawing.
    for (int tick = 0; tick < kTicks; ++tick) ASSERT_TRUE(gridPhase.tick());
    ASSERT_TRUE(gridPhase.draw(kWidth, kHeight));
    glFinish();
    testing::internal::GetCapturedStdout();
    const RgbImage live = readFramebuffer(kWidth, kHeight);

    int close = 0, largest = 0;
    for (int p = 0; p < kWidth * kHeight; ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(live.rgb[3 * p + c] -
                                             static_cast<unsigned char>(offscreen[3 * p + c])));
        }
        close += worst <= 2;
        largest = std::max(largest, worst);
    }
    EXPECT_GE(close / double(kWidth * kHeight), 0.995);
    EXPECT_LE(largest, 16);
}

}  // namespace
