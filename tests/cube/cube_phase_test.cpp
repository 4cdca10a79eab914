// SPDX-License-Identifier: GPL-3.0-or-later
// The real program across the switch at 65 s: the cube demo takes over the window, shuffles,
// pauses and solves, while the music keeps playing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;
const std::string kBuildDir = TAVORINE_BUILD_DIR;
const std::string kArtifacts = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";

long fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// Grabs the whole screen as PNG (kept for a human look) and returns its RGB bytes.
std::vector<unsigned char> grabScreen(const std::string& name, int& width, int& height) {
    mkdir(kArtifacts.c_str(), 0755);
    const std::string png = kArtifacts + "/" + name + ".png";
    const std::string raw = kBuildDir + "/" + name + ".rgb";
    shellOutput("import -window root " + png + " && convert " + png + " -depth 8 rgb:" + raw);
    std::string size = shellOutput("identify -format '%w %h' " + png);
    width = height = 0;
    std::sscanf(size.c_str(), "%d %d", &width, &height);
    std::ifstream in(raw, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

struct ScreenSummary {
    double background = 0;  // share of pixels in the cube demo's clear colour
    double colourful = 0;   // share of bright, saturated pixels
    double meanLevel = 0;   // 0..255
};

ScreenSummary summarise(const std::vector<unsigned char>& rgb) {
    ScreenSummary s;
    const size_t pixels = rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        const int high = std::max({r, g, b}), low = std::min({r, g, b});
        s.background += std::abs(r - 25) <= 2 && std::abs(g - 25) <= 2 && std::abs(b - 38) <= 2;
        s.colourful += high > 100 && high - low > 60;
        s.meanLevel += (r + g + b) / 3.0;
    }
    s.background /= pixels, s.colourful /= pixels, s.meanLevel /= pixels;
    return s;
}

TEST(CubePhase, TakesOverAt65SecondsShufflesAndSolvesWhileTheMusicPlays) {
    const std::string audioFile = kBuildDir + "/cube_phase_audio.raw";
    std::remove(audioFile.c_str());
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile};
    options.workingDirectory = kBuildDir;
    RunningProcess program({kBinary, kBuildDir + "/velquor.mp3"}, options);
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 60)) << program.output();

    // Audio file size every half second until the switch, and a little after it.
    std::vector<long> sizesBefore;
    bool switched = false;
    for (int poll = 0; poll < 240 && !switched; ++poll) {
        switched = program.waitForOutput("Transitioning to Rubik's Cube demo", 0.5);
        sizesBefore.push_back(fileSize(audioFile));
    }
    ASSERT_TRUE(switched) << program.output();
    const long atSwitch = fileSize(audioFile);
    ASSERT_TRUE(program.waitForOutput("Shuffle move 2:", 120)) << program.output();

    // The orbit may hide the sky for a moment; one of three shots 1.5 s apart shows it.
    double mostBackground = 0.0;
    for (int shot = 1; shot <= 3; ++shot) {
        int width = 0, height = 0;
        const std::string name = "cube_phase_" + std::to_string(shot);
        const ScreenSummary screen = summarise(grabScreen(name, width, height));
        EXPECT_GT(width, 0);
        EXPECT_GT(screen.colourful, 0.005) << name << ": no coloured faces";
        EXPECT_GT(screen.meanLevel, 40.0) << name << ": the screen is dark";
        mostBackground = std::max(mostBackground, screen.background);
        shellOutput("sleep 1.5");
    }
    // The grid never shows the cube demo's clear colour; the cube demo's sky does.
    EXPECT_GT(mostBackground, 0.01) << "the clear colour of the cube demo is not showing";

    // F11 leaves full screen for the window's first size and comes back.
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());
    for (std::pair<int, int> wanted : {std::make_pair(800, 500), screenSize()}) {
        pressKey(window, "F11");
        std::pair<int, int> seen;
        for (int look = 0; look < 50 && seen != wanted; ++look) {
            shellOutput("sleep 0.1");
            seen = windowSize(window);
        }
        EXPECT_EQ(seen, wanted) << "after F11 in the cube demo";
    }

    // 320 ticks of shuffle and 125 of pause; a tick lasts as long as a frame on a busy machine.
    ASSERT_TRUE(program.waitForOutput("Starting automatic solve sequence", 400))
        << program.output();
    const long afterSolveStart = fileSize(audioFile);
    const std::string output = program.output();
    size_t at = output.find("Transitioning to Rubik's Cube demo");
    for (const char* line :
         {"Debug: Shaders created successfully", "Debug: Created 26 cubes",
          "Starting automatic shuffle sequence", "Will perform 10 random moves"}) {
        at = output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    for (int move = 1; move <= 10; ++move) {
        at = output.find("Shuffle move " + std::to_string(move) + ": Axis ", at);
        EXPECT_NE(at, std::string::npos) << "shuffle move " << move << "\n" << output;
    }
    EXPECT_NE(output.find("Shuffle complete. Starting solve after delay.", at), std::string::npos);
    EXPECT_EQ(output.find("Failed to initialize Rubik's cube components"), std::string::npos);

    // A bundled track that does not load or play is a failure, not a reason to look away.
    EXPECT_NE(output.find("Starting audio playback..."), std::string::npos) << output;
    ASSERT_GE(sizesBefore.size(), 4u);
    EXPECT_GT(sizesBefore.back(), sizesBefore[sizesBefore.size() - 4]) << "no sound before";
    EXPECT_GT(afterSolveStart, atSwitch) << "the music stopped at the switch";

    // Closed as a window manager closes it, with the cube's ticks running.
    expectCleanEndOnClose(program);
}

}  // namespace
