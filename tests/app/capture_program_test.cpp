// SPDX-License-Identifier: GPL-3.0-or-later
// The real program following a live capture device: SDL's disk driver "captures" a click
// track that sox writes as raw 32-bit float stereo at 44.1 kHz.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;
constexpr double kBeatSeconds = 0.625;  // 96 BPM, away from the idle 120
constexpr double kTrackSeconds = 20 * kBeatSeconds;

// `count` beats of `hit` (lasting `hitSeconds`) over a quiet continuous `bed`, so the sound
// never drops to nothing while the track plays.
std::string makeBeats(const std::string& name, const std::string& hit, double hitSeconds,
                      const std::string& bed, int count) {
    const std::string dir = fixtureDirectory() + "/";
    const std::string raw = " -r 44100 -c 2 -e floating-point -b 32 -t raw ";
    int code = 0;
    const std::string output =
        shellOutput("sox -n" + raw + dir + "hit.raw synth " + std::to_string(hitSeconds) + " " +
                        hit + " pad 0 " + std::to_string(kBeatSeconds - hitSeconds) + " && sox -n" +
                        raw + dir + "bed.raw synth " + std::to_string(kBeatSeconds) + " " + bed +
                        " && sox -m" + raw + dir + "hit.raw" + raw + dir + "bed.raw" + raw + dir +
                        name + " repeat " + std::to_string(count - 1) + " 2>&1",
                    &code);
    EXPECT_EQ(code, 0) << output;
    return dir + name;
}

// 8 beats of short 3 kHz clicks (5 s, no bass), then 12 beats of 64 Hz kicks over a 64 Hz
// hum (7.5 s, bass all along).
std::string makeClickTrack() {
    const std::string clicks = makeBeats("clicks.raw", "sine 3000", 0.06, "sine 3000 gain -20", 8);
    const std::string kicks =
        makeBeats("kicks.raw", "sine 64 fade 0 0.3 0.25", 0.3, "sine 64 gain -24", 12);
    const std::string track = fixtureDirectory() + "/track.raw";
    shellOutput("cat '" + clicks + "' '" + kicks + "' > '" + track + "'");
    return track;
}

ProcessOptions diskCapture(const std::string& input) {
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                   "SDL_DISKAUDIOFILEIN=" + input};
    return options;
}

// One block printed by the I key.
struct Reading {
    double captured = -1, level = -1, tempo = -1, bass = -1;
};

std::vector<Reading> readingsIn(const std::string& output) {
    std::vector<Reading> readings;
    for (size_t at = output.find("Audio Info:\n"); at != std::string::npos;
         at = output.find("Audio Info:\n", at + 1)) {
        Reading r;
        const char* block = output.c_str() + at;
        const char* captured = std::strstr(block, "  Captured: ");
        const char* level = std::strstr(block, "  Level: ");
        const char* tempo = std::strstr(block, "  Tempo: ");
        const char* bass = std::strstr(block, "  Bass: ");
        if (!captured || !level || !tempo || !bass) break;  // still being printed
        std::sscanf(captured, "  Captured: %lf", &r.captured);
        std::sscanf(level, "  Level: %lf", &r.level);
        std::sscanf(tempo, "  Tempo: %lf", &r.tempo);
        std::sscanf(bass, "  Bass: %lf", &r.bass);
        readings.push_back(r);
    }
    return readings;
}

double medianBass(std::vector<Reading> readings) {
    std::sort(readings.begin(), readings.end(),
              [](const Reading& a, const Reading& b) { return a.bass < b.bass; });
    return readings[readings.size() / 2].bass;
}

}  // namespace

// The track plays in a loop through a pipe, so however long the program takes to start,
// both parts come round again; ending the loop ends the input.
TEST(CaptureProgram, FollowsTheTempoAndTheBassOfWhatItHearsAndSilenceAfterIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::string pipePath = fixtureDirectory() + "/capture.fifo";
    unlink(pipePath.c_str());
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    RunningProcess feeder(
        {"/bin/sh", "-c", "while cat '" + makeClickTrack() + "'; do :; done > '" + pipePath + "'"});
    RunningProcess program({kBinary, "--capture", "--windowed", "320x200"}, diskCapture(pipePath));
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 60)) << program.output();
    EXPECT_NE(program.output().find("Capturing from "), std::string::npos);
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());

    // The I key about every 0.6 s until both parts have been read a few times.
    std::vector<Reading> clicks, kicks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while ((clicks.size() < 3 || kicks.size() < 3) && std::chrono::steady_clock::now() < deadline) {
        pressKey(window, "i");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        clicks.clear(), kicks.clear();
        for (const Reading& r : readingsIn(program.output())) {
            const double t = std::fmod(r.captured, kTrackSeconds);
            if (r.captured > 1.0 && t > 0.5 && t < 4.6) clicks.push_back(r);
            if (t > 5.6 && t < 12.2) kicks.push_back(r);
        }
    }
    EXPECT_NE(program.output().find("  Format: 44100 Hz, 2 channels\n"), std::string::npos);
    ASSERT_GE(clicks.size(), 3u) << program.output();
    ASSERT_GE(kicks.size(), 3u) << program.output();
    // Medians: on a crowded machine one reading may pair the time with the features of a
    // moment before.
    EXPECT_LT(medianBass(clicks), 0.2) << "clicks";
    EXPECT_GT(medianBass(kicks), 0.35) << "kicks";
    EXPECT_NEAR(kicks.back().tempo, 96.0, 96.0 * 0.03) << "at " << kicks.back().captured << " s";

    // The input ends: the device delivers silence and every reading falls to nothing.
    for (const Reading& r : readingsIn(program.output())) {
        if (r.captured > 1.0) {
            EXPECT_GT(r.level, 0.0) << "while playing, at " << r.captured;
        }
    }
    const double playedUpTo = readingsIn(program.output()).back().captured;
    feeder.finish(0);
    std::vector<Reading> after;
    for (int look = 0; look < 30 && after.size() < 3; ++look) {
        pressKey(window, "i");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        after.clear();
        for (const Reading& r : readingsIn(program.output())) {
            if (r.captured > playedUpTo + 1.5) after.push_back(r);
        }
    }
    ASSERT_GE(after.size(), 3u) << program.output();
    for (const Reading& r : after) {
        EXPECT_EQ(r.level, 0.0) << "after the end, at " << r.captured << " s";
        EXPECT_EQ(r.bass, 0.0) << "after the end, at " << r.captured << " s";
    }

    for (const char* key : {"space", "s", "r"}) pressKey(window, key);
    EXPECT_TRUE(program.waitForOutput("Capturing live audio: nothing to restart", 10));
    const std::string output = program.output();
    EXPECT_NE(output.find("Capturing live audio: nothing to pause\n"), std::string::npos);
    EXPECT_NE(output.find("Capturing live audio: nothing to stop\n"), std::string::npos);
    EXPECT_EQ(output.find("Audio stopped"), std::string::npos);
    pressKey(window, "Escape");
    const ProcessResult result = program.finish(20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(CaptureProgram, ListDevicesPrintsPlaybackAndCaptureDevicesAndExitsZero) {
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk"};
    options.unsetEnv = {"DISPLAY"};  // no window is needed for the list
    const ProcessResult result = runProcess({kBinary, "--list-devices"}, 20, options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Audio driver: disk\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Playback devices:\n  System audio output device\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Capture devices:\n  System audio capture device\n"),
              std::string::npos)
        << result.output;
}

// Capture was asked for explicitly, so no device means no program; the check comes before
// any window (there is no display here).
TEST(CaptureProgram, WithoutTheDeviceItExitsWithOneAndSaysWhy) {
    struct Case {
        const char* driver;
        std::vector<std::string> args;
        std::vector<const char*> said;
    };
    for (const Case& c :
         {Case{"disk",
               {"--capture", "Studio Interface"},
               {"no capture device matches 'Studio Interface'",
                "\n  System audio capture device\n"}},
          Case{"alsa", {"--capture"}, {"no audio capture device found"}},  // no sound card here
          Case{"no-such-driver", {"--capture"}, {"no audio system"}}}) {
        ProcessOptions options;
        options.env = {std::string("SDL_AUDIODRIVER=") + c.driver};
        options.unsetEnv = {"DISPLAY"};
        std::vector<std::string> argv = {kBinary};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult result = runProcess(argv, 20, options);
        EXPECT_EQ(result.exitCode, 1) << c.driver << "\n" << result.output;
        for (const char* text : c.said) {
            EXPECT_NE(result.output.find(text), std::string::npos) << c.driver << "\n"
                                                                   << result.output;
        }
        EXPECT_EQ(result.output.find("display"), std::string::npos) << result.output;
    }
}
