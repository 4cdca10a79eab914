// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the first phase for a person to look at (saved under test-artifacts/): frames
// rendered at chosen clock times, and the real program's window under Xvfb.

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/visualizer/grid_fixture.h"
#include "tests/support/process.h"
#include "visualizer/effects/effects.h"
#include "visualizer/render/grid_renderer.h"

namespace {

// Shared fixture state: the first test changes its clock time and its snowflake effects before
// each frame and clears the effects again when it ends.
GridState& grid = wholeGrid();

// Artifacts go under the source tree, not the build tree; the directory is created on demand with
// `mkdir -p`, which also succeeds when it already exists.
const std::string kArtifacts = std::string(TAVORINE_SOURCE_DIR) + "/test-artifacts";

// A picture nobody can open is a failure of the test, not an empty file left behind.
void savePng(const RgbImage& image, const std::string& name) {
    shellOutput("mkdir -p '" + kArtifacts + "'");
    const std::string ppm = kArtifacts + "/" + name + ".ppm";
    const std::string png = kArtifacts + "/" + name + ".png";
    std::FILE* file = std::fopen(ppm.c_str(), "wb");
    ASSERT_NE(file, nullptr) << "cannot write " << ppm;
    // Binary PPM header (P6: width, height, maximum channel value 255), followed by raw RGB
    // triples that ImageMagick's convert can read.
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (int y = image.height - 1; y >= 0; --y) {  // the GL reads bottom row first
        // Each row is written as `width` pixels of 3 bytes, starting at pixel (0, y), so each
        // row's pixels must be contiguous in `image.rgb`.
        std::fwrite(image.at(0, y), 3, image.width, file);
    }
    // A failing fclose means buffered bytes never reached the file; inside a void function ASSERT
    // returns at once, so no conversion is attempted.
    ASSERT_EQ(std::fclose(file), 0) << "cannot write " << ppm;
    int code = 0;
    const std::string converted =
        shellOutput("convert '" + ppm + "' '" + png + "' 2>&1 && rm '" + ppm + "'", &code);
    ASSERT_EQ(code, 0) << "ImageMagick could not write " << png << ": " << converted;
    // Read back: the file holds the whole picture.
    const std::string size = shellOutput("identify -format '%w %h' '" + png + "' 2>&1");
    // identify prints e.g. "800 500", which is compared with the size built from the image itself.
    EXPECT_EQ(size, std::to_string(image.width) + " " + std::to_string(image.height)) << png;
}

// Average of every channel byte, in 0..255; the frame test treats a mean of 8 or less as black.
double meanLevel(const RgbImage& image) {
    double sum = 0.0;
    for (unsigned char c : image.rgb) sum += c;
    return sum / image.rgb.size();
}

// Packs each pixel into one 24-bit key, e.g. (255, 0, 1) becomes 0xFF0001, so the set size counts
// the distinct colours.
size_t distinctColours(const RgbImage& image) {
    std::set<int> colours;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        colours.insert(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
    }
    return colours.size();
}

double meanDifference(const RgbImage& a, const RgbImage& b) {
    double sum = 0.0;
    // The unsigned chars promote to int before subtracting, so the difference can go negative
    // before abs; both images must be the same size.
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / a.rgb.size();
}

TEST(GridScreenshots, FramesAtTwoThirteenThirtyAndFortyFiveSecondsDiffer) {
    setUpWholeGrid();
    testing::internal::CaptureStdout();
    grid.snowflakeEffects.clear();
    grid.snowflakeEffects.push_back({{-60.0f, 30.0f}, 70.0f, 1, 0.9f, 0.0f});  // a bass patch
    std::vector<RgbImage> frames;
    for (float time : {2.0f, 13.0f, 30.0f, 45.0f}) {
        grid.time = time;
        ASSERT_TRUE(drawGridFrame(grid)) << time;
        // readFramebuffer(800, 500) reads the whole frame from the current GL context.
        frames.push_back(readFramebuffer(800, 500));
        savePng(frames.back(), "grid_" + std::to_string(static_cast<int>(time)) + "s");
    }
    // The frame code's stdout is captured only to keep it out of the test log, then thrown away.
    testing::internal::GetCapturedStdout();
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_GT(meanLevel(frames[k]), 8.0) << "frame " << k << " is black";
        EXPECT_GT(distinctColours(frames[k]), 200u) << "frame " << k << " is uniform";
        for (size_t j = 0; j < k; ++j) {
            // Every pair is compared once (j < k), so the four frames give six comparisons.
            EXPECT_GT(meanDifference(frames[k], frames[j]), 4.0) << j << " vs " << k;
        }
    }
    // Cleared again so later tests sharing the fixture do not draw this patch.
    grid.snowflakeEffects.clear();
}

TEST(GridScreenshots, TheRealProgramShowsTheRainIn) {
    ProcessOptions options;
    // SDL's dummy audio driver lets the program start without a sound device.
    options.env = {"SDL_AUDIODRIVER=dummy"};
    options.workingDirectory = TAVORINE_BUILD_DIR;
    RunningProcess program({TAVORINE_BINARY}, options);
    // Allows up to 60 seconds for the program to print its "Controls:" text before the capture
    // starts.
    ASSERT_TRUE(program.waitForOutput("Controls:", 60.0)) << program.output();
    shellOutput("sleep 6");  // a few frames of the rain-in
    // Its own window, not the root: other programs may share the display.
    std::string window = shellOutput("xdotool search --pid " + std::to_string(program.pid()) +
                                     " --name '^Tavorine$' 2>/dev/null | head -n1");
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    // The xdotool result has trailing newlines and spaces stripped first, so an empty string means
    // no matching window was found.
    ASSERT_FALSE(window.empty()) << "no window titled Tavorine";
    const std::string png = kArtifacts + "/program_rain_in.png";
    shellOutput("mkdir -p '" + kArtifacts + "' && import -window " + window + " '" + png + "'");
    std::istringstream stats(shellOutput(
        "convert '" + png + "' -format '%[fx:mean] %[fx:standard_deviation] %k' info:"));
    double mean = 0.0, deviation = 0.0;
    size_t colours = 0;
    // If parsing fails, the values stay 0, so all three expectations below fail rather than pass.
    stats >> mean >> deviation >> colours;
    EXPECT_GT(mean, 0.02) << "the window is black";
    EXPECT_GT(deviation, 0.02) << "the window is uniform";
    EXPECT_GT(colours, 200u);
    // The program's own output is also scanned, so any "OpenGL error" it reports fails the test
    // even when the picture looks right.
    EXPECT_EQ(program.output().find("OpenGL error"), std::string::npos) << program.output();
}

}  // namespace
