// SPDX-License-Identifier: GPL-3.0-or-later
// The real program following a live capture device: SDL's disk driver "captures" a click
// track that sox writes as raw 32-bit float stereo at 44.1 kHz.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

#include "tests/app/capture_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;

ProcessOptions diskCapture(const std::string& input) {
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                   "SDL_DISKAUDIOFILEIN=" + input};
    return options;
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
    EXPECT_LT(medianOf(clicks, &Reading::bass), 0.2) << "clicks";
    EXPECT_GT(medianOf(kicks, &Reading::bass), 0.35) << "kicks";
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

// A socket nobody listens on: a sound server address that refuses every connection.
std::string refusingSocket() {
    const std::string path = fixtureDirectory() + "/refusing.socket";
    unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);  // the file stays, bound to no one
    return path;
}

// Capture was asked for explicitly, so no device means no program; the check comes before
// any window (there is no display here). No case may reach the test command's sound server.
TEST(CaptureProgram, WithoutTheDeviceItExitsWithOneAndSaysWhy) {
    struct Case {
        const char* driver;
        std::vector<std::string> args;
        std::vector<const char*> said;
        std::string server;  // PULSE_SERVER's socket, or none
    };
    for (const Case& c :
         {Case{
              "disk",
              {"--capture", "Studio Interface"},
              {"no capture device matches 'Studio Interface'", "\n  System audio capture device\n"},
              ""},
          Case{"alsa", {"--capture"}, {"no audio capture device found"}, ""},  // no sound card
          Case{"pulseaudio",
               {"--capture"},
               {"no audio system to capture from", "PulseAudio"},
               fixtureDirectory() + "/no-server/native"},
          Case{"pulseaudio",
               {"--capture"},
               {"no audio system to capture from", "PulseAudio"},
               refusingSocket()},
          Case{"no-such-driver", {"--capture"}, {"no audio system"}, ""}}) {
        ProcessOptions options;
        options.env = {std::string("SDL_AUDIODRIVER=") + c.driver};
        options.unsetEnv = {"DISPLAY"};
        if (c.server.empty()) {
            options.unsetEnv.push_back("PULSE_SERVER");
        } else {
            options.env.push_back("PULSE_SERVER=unix:" + c.server);
        }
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
