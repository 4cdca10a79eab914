// SPDX-License-Identifier: GPL-3.0-or-later
// Render mode's frame rates, later starts and portrait framing, as a user runs them: no
// display, generated tracks, the files read back with ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

// The picture hashes of a video's frames in order (ffmpeg's framemd5, video stream only).
std::vector<std::string> videoFrameHashes(const std::string& path) {
    std::istringstream lines(
        shellOutput("ffmpeg -v error -i '" + path + "' -map 0:v -f framemd5 -"));
    std::vector<std::string> hashes;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

std::vector<double> frameTimes(const std::string& path) {
    std::istringstream lines(
        shellOutput("ffprobe -v error -select_streams v:0 -show_entries "
                    "frame=pts_time -of csv=p=0 '" +
                    path + "'"));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) times.push_back(std::stod(line));
    return times;
}

TEST(RenderTiming, EachRateHasItsFrameCountAndTimeStampsAndRepeatsBitForBit) {
    const std::string track = makeMp3("rates.mp3", "sine 60 tremolo 3 90", 1.5, 44100, 2);
    struct Case {
        const char* fps;
        double rate;
        long frames;  // in 0.3 s
    };
    for (const Case& c : {Case{"24", 24, 7},
                          {"25", 25, 8},
                          {"30", 30, 9},
                          {"50", 50, 15},
                          {"60", 60, 18},
                          {"tick", 62.5, 19}}) {
        std::vector<std::string> hashes[2];
        for (int run = 0; run < 2; ++run) {
            const std::string out =
                fixtureDirectory() + "/rate" + c.fps + "_" + std::to_string(run) + ".mp4";
            const ProcessResult result = render(
                {"--render", out, "--size", "64x40", "--seconds", "0.3", "--fps", c.fps, track});
            ASSERT_EQ(result.exitCode, 0) << result.output;
            EXPECT_NE(result.output.find(
                          std::to_string(c.frames) + " frames at " +
                          std::string(c.fps == std::string("tick") ? "62.5" : c.fps) + " fps"),
                      std::string::npos)
                << result.output;
            hashes[run] = videoFrameHashes(out);
            if (run == 1) continue;
            const std::vector<double> times = frameTimes(out);
            ASSERT_EQ(static_cast<long>(times.size()), c.frames) << c.fps;
            for (size_t k = 0; k < times.size(); ++k)
                EXPECT_NEAR(times[k], k / c.rate, 1e-3) << c.fps << " frame " << k;
            auto audio = probe(out, "a:0");
            ASSERT_FALSE(audio["duration"].empty());
            EXPECT_NEAR(std::stod(audio["duration"]), c.frames / c.rate, 1024.0 / 44100.0) << c.fps;
        }
        EXPECT_EQ(hashes[0].size(), static_cast<size_t>(c.frames)) << c.fps;
        EXPECT_EQ(hashes[0], hashes[1]) << c.fps << ": the same input and rate, another video";
    }
}

// From 12 s the snow, the life, the layers and the effects step every tick: a start render
// skips all their frames before its start, a full render draws them, the pictures agree.
TEST(RenderTiming, AStartRendersFramesAreTheFullRendersFramesAtTheSameInstants) {
    const std::string track = makeMp3("start.mp3", "sine 60 tremolo 3 90", 4.0, 44100, 2);
    const std::string full = fixtureDirectory() + "/full.mp4";
    const std::string later = fixtureDirectory() + "/later.mp4";
    const std::vector<std::string> common = {"--size", "64x40", "--fps", "25", "--crf", "0"};
    auto run = [&](const std::string& out, std::vector<std::string> timing) {
        std::vector<std::string> arguments = {"--render", out};
        arguments.insert(arguments.end(), common.begin(), common.end());
        arguments.insert(arguments.end(), timing.begin(), timing.end());
        arguments.push_back(track);
        const ProcessResult result = render(arguments, 590);
        EXPECT_EQ(result.exitCode, 0) << result.output;
    };
    run(full, {"--seconds", "13.2"});
    run(later, {"--start", "12.6", "--seconds", "0.6"});  // frames 315 to 329
    const std::vector<std::string> whole = videoFrameHashes(full), part = videoFrameHashes(later);
    ASSERT_EQ(whole.size(), 330u);
    ASSERT_EQ(part.size(), 15u);
    EXPECT_EQ(part, std::vector<std::string>(whole.begin() + 315, whole.end()));
    EXPECT_NE(part.front(), part.back()) << "the frames should move";
    auto audio = probe(later, "a:0");
    ASSERT_FALSE(audio["duration"].empty());
    EXPECT_NEAR(std::stod(audio["duration"]), 0.6, 1024.0 / 44100.0);
}

// The music in a start render begins where the track is at the start: a rising sweep's
// pitch, measured by zero crossings, is the track's at that instant.
TEST(RenderTiming, AStartRendersMusicBeginsAtTheStartsPlaceInTheTrack) {
    const std::string track = makeMp3("sweep.mp3", "sine 200:2200", 4.0, 44100, 1);
    const std::string out = fixtureDirectory() + "/sweep.mkv";
    const ProcessResult result = render({"--render", out, "--size", "64x40", "--fps", "30",
                                         "--start", "3", "--seconds", "0.5", track});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string raw = out + ".f32";
    shellOutput("ffmpeg -v error -y -i '" + out + "' -map 0:a -f f32le -ac 1 -ar 44100 '" + raw +
                "'");
    const std::string bytes = readFile(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
    ASSERT_GT(samples.size(), 8820u);
    int crossings = 0;  // over 0.1 s from 0.05 s in: the sweep at 3.05 to 3.15 s
    for (size_t i = 2205 + 1; i < 2205 + 4410; ++i)
        crossings += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f);
    // 200 + 2000 x 3.1 / 4 = 1750 Hz: 350 crossings in 0.1 s; at 0 s it would be 200 Hz.
    EXPECT_NEAR(crossings / 2.0 / 0.1, 1750.0, 60.0);
}

// 90 x 160: the grid's whole width across the frame, dark bands above and below it.
TEST(RenderTiming, APortraitVideoShowsTheGridsWholeWidth) {
    const std::string track = makeMp3("quiet.mp3", "sine 440 vol 0.1", 3.0, 22050, 1);
    const std::string pattern = fixtureDirectory() + "/portrait%05d.png";
    const ProcessResult result = render({"--render", pattern, "--size", "90x160", "--fps", "25",
                                         "--start", "12.4", "--seconds", "0.04", track});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string raw = fixtureDirectory() + "/portrait.rgb";
    shellOutput("ffmpeg -v error -y -i '" + fixtureDirectory() +
                "/portrait00000.png' -f rawvideo -pix_fmt rgb24 '" + raw + "'");
    const std::string rgb = readFile(raw);
    ASSERT_EQ(rgb.size(), 90u * 160u * 3u);
    auto lit = [&](int x, int y) {
        const size_t p = (static_cast<size_t>(y) * 90 + x) * 3;
        return std::max({static_cast<unsigned char>(rgb[p]), static_cast<unsigned char>(rgb[p + 1]),
                         static_cast<unsigned char>(rgb[p + 2])}) > 24;
    };
    // The grid's 200 units of height take 200 / 320 of the width's 90 pixels: rows 52 to 108.
    int left = 90, right = -1;
    for (int y = 70; y < 90; ++y) {
        for (int x = 0; x < 90; ++x) {
            if (!lit(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_LE(left, 2) << "the grid's left edge should reach the frame's";
    EXPECT_GE(right, 87) << "the grid's right edge should reach the frame's";
    int litInBands = 0;
    for (int y : {0, 1, 2, 3, 4, 5, 154, 155, 156, 157, 158, 159})
        for (int x = 0; x < 90; ++x) litInBands += lit(x, y);
    EXPECT_LT(litInBands, 12 * 90 / 10) << "above and below the grid lies the background";
}

}  // namespace
