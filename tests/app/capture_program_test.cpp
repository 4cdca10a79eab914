// The real program following a live capture device: SDL's disk driver "captures" a click
// track that sox writes as raw 32-bit float stereo at 44.1 kHz.

#include <gtest/gtest.h>
#include <chrono>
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

// 8 beats of short 3 kHz clicks (5 s, no bass), then 12 beats of 64 Hz kicks over a quiet
// 64 Hz hum (7.5 s, bass all along), then the file ends.
std::string makeClickTrack() {
    const std::string dir = fixtureDirectory();
    const std::string raw = "-r 44100 -c 2 -e floating-point -b 32 -t raw";
    const std::string beat = std::to_string(kBeatSeconds);
    int code = 0;
    const std::string output = shellOutput(
        "cd '" + dir + "' && sox -n " + raw + " clicks.raw synth 0.06 sine 3000 gain -6 pad 0 " +
            std::to_string(kBeatSeconds - 0.06) + " repeat 7 && sox -n " + raw +
            " kick.raw synth 0.3 sine 64 fade 0 0.3 0.25 pad 0 " +
            std::to_string(kBeatSeconds - 0.3) + " && sox -n " + raw + " hum.raw synth " + beat +
            " sine 64 gain -24 && sox -m " + raw + " kick.raw " + raw + " hum.raw " + raw +
            " kicks.raw repeat 11 && cat clicks.raw kicks.raw > track.raw 2>&1",
        &code);
    EXPECT_EQ(code, 0) << output;
    return dir + "/track.raw";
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

}  // namespace

TEST(CaptureProgram, FollowsTheTempoAndTheBassOfWhatItHearsAndSilenceAfterIt) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    RunningProcess program({kBinary, "--capture", "--windowed", "320x200"},
                           diskCapture(makeClickTrack()));
    ASSERT_TRUE(program.waitForOutput("ESC   - Exit", 30)) << program.output();
    EXPECT_NE(program.output().find("Capturing from "), std::string::npos);
    const std::string window = findProgramWindow(program.pid(), "Tavorine", 10);
    ASSERT_FALSE(window.empty());

    // The I key about every 0.6 s until the track (12.5 s of captured time) is over.
    std::vector<Reading> readings;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((readings.empty() || readings.back().captured < 14.0) &&
           std::chrono::steady_clock::now() < deadline) {
        pressKey(window, "i");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        readings = readingsIn(program.output());
    }
    ASSERT_FALSE(readings.empty()) << program.output();
    EXPECT_NE(program.output().find("  Format: 44100 Hz, 2 channels\n"), std::string::npos);
    ASSERT_GE(readings.back().captured, 14.0) << program.output();

    const Reading* lastKick = nullptr;
    int clickReadings = 0, kickReadings = 0;
    for (const Reading& r : readings) {
        if (r.captured > 1.0 && r.captured < 4.8) {
            ++clickReadings;
            EXPECT_LT(r.bass, 0.2) << "clicks at " << r.captured << " s";
        } else if (r.captured > 5.6 && r.captured < 12.3) {
            ++kickReadings;
            EXPECT_GT(r.bass, 0.35) << "kicks at " << r.captured << " s";
            lastKick = &r;
        } else if (r.captured > 13.0) {
            EXPECT_EQ(r.level, 0.0) << "after the end at " << r.captured << " s";
            EXPECT_EQ(r.bass, 0.0) << "after the end at " << r.captured << " s";
        }
    }
    EXPECT_GE(clickReadings, 2);
    ASSERT_GE(kickReadings, 2);
    EXPECT_NEAR(lastKick->tempo, 96.0, 96.0 * 0.03) << "at " << lastKick->captured << " s";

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
