// SPDX-License-Identifier: GPL-3.0-or-later
// The real program left alone under Xvfb: it reaches Pong and the screen shows both paddles.

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "cube/cube_math.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;
const std::string kArtifacts = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";

struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // top row first
};

// Grabs the window as a PNG for people and as a binary PPM for the test.
Screenshot grabScreenshot(const std::string& window, const std::string& pngPath) {
    const std::string ppmPath = pngPath + ".ppm";
    shellOutput("import -window " + window + " '" + pngPath + "' && convert '" + pngPath + "' '" +
                ppmPath + "'");
    Screenshot shot;
    std::ifstream file(ppmPath, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> shot.width >> shot.height >> maxValue;
    file.get();
    if (magic != "P6" || maxValue != 255) return Screenshot{};
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    file.read(reinterpret_cast<char*>(shot.rgb.data()),
              static_cast<std::streamsize>(shot.rgb.size()));
    std::remove(ppmPath.c_str());
    return shot;
}

// Pixels in a band of columns that differ from the clear colour (0.1, 0.1, 0.15).
int countDrawnPixels(const Screenshot& shot, int firstColumn, int lastColumn) {
    int drawn = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = std::max(firstColumn, 0); x <= std::min(lastColumn, shot.width - 1); ++x) {
            const unsigned char* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
            if (std::abs(p[0] - 26) + std::abs(p[1] - 26) + std::abs(p[2] - 38) > 8) ++drawn;
        }
    }
    return drawn;
}

// Screen column of a world point seen by the Pong camera on a full-screen window.
int pongCameraColumn(const glm::vec3& world, int width, int height) {
    const glm::mat4 view = glm::lookAtRH(pongCameraPosition, glm::vec3(0.0f), pongCameraUp);
    const glm::mat4 perspective =
        glm::perspectiveRH_NO(glm::radians(45.0f), float(width) / height, 0.1f, 100.0f);
    return int(glm::project(world, view, perspective, glm::vec4(0, 0, width, height)).x);
}

TEST(CubeDemoProgram, LeftAloneReachesPongAndShowsBothPaddles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "several minutes of real time to Pong; the sanitizer builds check the "
                    "motion code through the window-free tests";
#endif
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=dummy"};
    options.workingDirectory = TAVORINE_BUILD_DIR;  // next to the bundled track
    const auto start = std::chrono::steady_clock::now();
    RunningProcess program({kBinary}, options);
    // About 65 s of grid and 28 s of cube clock; the bound only guards against a hang (inside
    // the test runner's 600 s), since a shared machine slows the 16 ms ticks down many times.
    ASSERT_TRUE(program.waitForOutput("Restoration complete. Starting Pong game!\n", 570))
        << program.output().substr(program.output().size() > 3000 ? program.output().size() - 3000
                                                                  : 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds_to_pong", std::to_string(seconds));
    std::printf("Pong started %.1f s after launch\n", seconds);

    // Searched again until found: other tests' windows coming and going can make one search
    // come back empty.
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());
    shellOutput("mkdir -p '" + kArtifacts + "'");
    const Screenshot shot = grabScreenshot(window, kArtifacts + "/pong_mode.png");
    ASSERT_GT(shot.width, 0) << "no screenshot";
    const int halfBand = shot.width / 40;
    for (float x : {-14.0f, 14.0f}) {
        const int column = pongCameraColumn(glm::vec3(x, 0.0f, 0.0f), shot.width, shot.height);
        EXPECT_GT(countDrawnPixels(shot, column - halfBand, column + halfBand), 1000)
            << "no paddle around column " << column;
    }

    const std::string output = program.output();
    EXPECT_NE(output.find("Debug: Earthquake active! Time: 0.5s, Strength: 2.69, Cubes: 26\n"),
              std::string::npos);
    EXPECT_NE(output.find("Earthquake has run long enough. Starting restoration.\n"
                          "Debug: Starting restoration phase!\n"),
              std::string::npos);
    EXPECT_NE(output.find("Cube has been restored. You can shuffle it again!\n"),
              std::string::npos);
    EXPECT_NE(output.find("Initializing Pong game with Rubik's cube as ball\n"), std::string::npos);

    shellOutput("xdotool windowfocus --sync " + window + " key Escape");
    const ProcessResult result = program.finish(60);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
