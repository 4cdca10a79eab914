// SPDX-License-Identifier: GPL-3.0-or-later
// Render mode across the phase switch: the whole first phase, then the cube demo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"

namespace {

TEST(Render, ShowsTheCubeDemoFrom65Seconds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "4 000 frames take too long at the sanitizers' pace; the shorter renders "
                    "run there";
#endif
    const std::string track = makeMp3("quiet.mp3", "sine 440 vol 0.1", 3.0, 22050, 1);
    const std::string out = fixtureDirectory() + "/switch.mkv";
    // One frame per tick, so that each tick's state has a frame to look at.
    const ProcessResult result = render(
        {"--render", out, "--size", "160x100", "--fps", "tick", "--seconds", "66", track}, 1150);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The cube demo's lit mirror floor fills much of its frame in a pale blue-grey; the grid's
    // patterns are saturated colours.
    auto floorShareOf = [&](long frame) {
        const std::string raw = out + "." + std::to_string(frame) + ".rgb";
        shellOutput("ffmpeg -v error -y -i '" + out + "' -vf 'select=eq(n\\," +
                    std::to_string(frame) + ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                    raw + "'");
        const std::string rgb = readFile(raw);
        EXPECT_EQ(rgb.size(), 160u * 100u * 3u) << frame;
        int floor = 0;
        for (size_t p = 0; p + 2 < rgb.size(); p += 3) {
            const int r = static_cast<unsigned char>(rgb[p]),
                      g = static_cast<unsigned char>(rgb[p + 1]),
                      b = static_cast<unsigned char>(rgb[p + 2]);
            floor += b >= r && b >= g && b >= 60 && b - std::min(r, g) <= 90;
        }
        return floor / (160.0 * 100.0);
    };
    // The switch comes on the tick at which the clock reaches 65 s: 4062 ticks make 64.992 s,
    // 4063 make 65.008 s. Frame k shows the state after tick k + 1.
    const long switchTick = std::lround(std::ceil(65.0 / kTick));
    struct Case {
        long frame;
        bool cube;
    };
    for (const Case& c : {Case{switchTick - 2, false}, Case{switchTick - 1, true},
                          Case{std::lround(65.5 / kTick), true}}) {
        const double share = floorShareOf(c.frame);
        if (c.cube) {
            EXPECT_GT(share, 0.3) << "frame " << c.frame << " shows the cube demo";
        } else {
            EXPECT_LT(share, 0.25) << "frame " << c.frame << " still shows the grid";
        }
    }
}
}  // namespace
