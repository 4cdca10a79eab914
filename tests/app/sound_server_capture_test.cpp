// SPDX-License-Identifier: GPL-3.0-or-later
// The real program capturing from a real PulseAudio server: the one the test command starts
// (scripts/pulseaudio-test-server.sh, reached through PULSE_SERVER), whose null sink
// "tavorine_test" is the default output; fixtures are played into it with paplay. The test of
// a server that goes away starts and kills a server of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/capture_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;
const std::string kMonitor = "Monitor of Tavorine test output";

// Never the user's own server: only one that answers at PULSE_SERVER with the test sink as
// its default output.
bool testServerRuns() {
    if (std::getenv("PULSE_SERVER") == nullptr) return false;
    int code = 0;
    const std::string sink = shellOutput("pactl get-default-sink 2> /dev/null", &code);
    return code == 0 && ("\n" + sink).find("\ntavorine_test\n") != std::string::npos;
}

#define REQUIRE_TEST_SERVER() \
    if (!testServerRuns())    \
    GTEST_SKIP() << "no test sound server (scripts/test.sh starts one and sets PULSE_SERVER)"

ProcessOptions onServer(const std::string& server = "") {
    ProcessOptions options;
    options.env = {"SDL_AUDIODRIVER=pulseaudio"};
    if (!server.empty()) options.env.push_back("PULSE_SERVER=" + server);
    return options;
}

// A WAV of `seconds` of the bundled track from 20 s on, `gainDb` away from its level.
std::string musicAt(double gainDb) {
    const std::string track = std::string(TAVORINE_BUILD_DIR) + "/velquor.mp3";
    const std::string name = "music" + std::to_string(static_cast<int>(gainDb)) + ".wav";
    return makeFixture(name, "ffmpeg -v error -y -ss 20 -t 10 -i '" + track +
                                 "' -ar 44100 -ac 2 -f wav - | sox -t wav - \"$OUT\" gain " +
                                 std::to_string(gainDb));
}

// Plays `file` into the server's default output over and over until destroyed.
std::unique_ptr<RunningProcess> playInLoop(const std::string& file, const std::string& server = "",
                                           const std::string& format = "") {
    const std::string env = server.empty() ? "" : "PULSE_SERVER=" + server + " ";
    return std::make_unique<RunningProcess>(std::vector<std::string>{
        "/bin/sh", "-c", "while " + env + "paplay " + format + " '" + file + "'; do :; done"});
}

const char* kRawFloats = "--raw --format=float32le --rate=44100 --channels=2";

// The program capturing in a small window, ready for keys.
struct CaptureRun {
    std::unique_ptr<RunningProcess> program;
    std::string window;

    explicit CaptureRun(const std::vector<std::string>& args, const ProcessOptions& options) {
        std::vector<std::string> argv = {kBinary, "--windowed", "320x200"};
        argv.insert(argv.end(), args.begin(), args.end());
        program = std::make_unique<RunningProcess>(argv, options);
        if (!program->waitForOutput("ESC   - Exit", 60)) return;
        window = findProgramWindow(program->pid(), "Tavorine", 10);
    }
    // The readings the I key gives, pressed about every 0.5 s for `seconds`, and on while
    // fewer than `least` have come (a slow build answers keys late).
    std::vector<Reading> readFor(double seconds, size_t least = 0) {
        const size_t from = program->output().size();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        const auto giveUp = end + std::chrono::seconds(60);
        std::vector<Reading> readings;
        while (std::chrono::steady_clock::now() < end ||
               (readings.size() < least && std::chrono::steady_clock::now() < giveUp)) {
            pressKey(window, "i");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            readings = readingsIn(program->output(), from);
        }
        program->waitForOutput("", 0.5);
        return readingsIn(program->output(), from);
    }
    void expectEscapeEndsIt() {
        pressKey(window, "Escape");
        const ProcessResult result = program->finish(20);
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
};

}  // namespace

TEST(SoundServerCapture, CaptureAloneFollowsWhatTheDefaultOutputPlaysAndReadsItsTempo) {
    REQUIRE_TEST_SERVER();
    const ProcessResult list = runProcess({kBinary, "--list-devices"}, 20, onServer());
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("Audio driver: pulseaudio\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("Capture devices:\n  " + kMonitor +
                               "   <- --capture alone takes this one\n"),
              std::string::npos)
        << list.output;

    const auto player = playInLoop(makeClickTrack(), "", kRawFloats);
    CaptureRun run({"--capture"}, onServer());
    ASSERT_FALSE(run.window.empty()) << run.program->output();
    EXPECT_NE(run.program->output().find("Capturing from " + kMonitor +
                                         " (what the default output, Tavorine test output, "
                                         "plays): 44100 Hz"),
              std::string::npos)
        << run.program->output();
    run.readFor(8.0);  // the tempo settles over a few beats
    const std::vector<Reading> readings = run.readFor(3.0, 3);
    ASSERT_GE(readings.size(), 3u) << run.program->output();
    EXPECT_NEAR(medianOf(readings, &Reading::tempo), 96.0, 96.0 * 0.03) << run.program->output();
    run.expectEscapeEndsIt();
}

TEST(SoundServerCapture, ANameChoosesTheMonitorAndANameTwoMonitorsShareIsRefused) {
    REQUIRE_TEST_SERVER();
    {
        CaptureRun run({"--capture", "monitor of TAVORINE"}, onServer());
        ASSERT_FALSE(run.window.empty()) << run.program->output();
        EXPECT_NE(run.program->output().find("Capturing from " + kMonitor + ": 44100 Hz"),
                  std::string::npos)
            << run.program->output();
        run.expectEscapeEndsIt();
    }
    int code = 0;
    const std::string module = shellOutput(
        "pactl load-module module-null-sink sink_name=tavorine_second "
        "sink_properties=device.description=Second",
        &code);
    ASSERT_EQ(code, 0) << module;
    ProcessOptions options = onServer();
    options.unsetEnv = {"DISPLAY"};
    const ProcessResult result = runProcess({kBinary, "--capture", "monitor"}, 20, options);
    shellOutput("pactl unload-module " + module);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("more than one capture device matches 'monitor'"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\n  Monitor of Second\n"), std::string::npos) << result.output;
}

// The automatic gain: a copy 30 dB down reads about as loud as the original once it has
// played 3 s, and noise under the floor that follows it stays silence although the gain is
// high by then.
TEST(SoundServerCapture, AQuietCopyReadsLikeTheOriginalAndNoiseUnderTheFloorStaysSilent) {
    REQUIRE_TEST_SERVER();
    double energy[2] = {0, 0}, gain[2] = {0, 0};
    for (int quiet = 0; quiet < 2; ++quiet) {
        CaptureRun run({"--capture"}, onServer());
        ASSERT_FALSE(run.window.empty()) << run.program->output();
        run.readFor(2.5);  // the monitor's first samples
        auto player = playInLoop(musicAt(quiet ? -30.0 : 0.0));
        run.readFor(3.0);
        // Music's frame energy varies: many readings, so the medians compare the levels.
        const std::vector<Reading> readings = run.readFor(6.0, 8);
        ASSERT_GE(readings.size(), 8u) << run.program->output();
        energy[quiet] = medianOf(readings, &Reading::energy);
        gain[quiet] = medianOf(readings, &Reading::gain);
        if (quiet) {
            player.reset();
            const std::string noise = makeFixture(
                "noise.wav", "sox -n -r 44100 -c 2 \"$OUT\" synth 10 whitenoise gain -65.2");
            player = playInLoop(noise);  // white noise at -70 dBFS RMS
            run.readFor(1.5);
            const std::vector<Reading> silent = run.readFor(3.0, 3);
            ASSERT_GE(silent.size(), 3u) << run.program->output();
            for (const Reading& r : silent) {
                EXPECT_LT(r.energy, 0.01) << "at " << r.captured << " s";
                EXPECT_GT(r.level, 0.0) << "the noise did not arrive";
            }
        }
        run.expectEscapeEndsIt();
    }
    EXPECT_GT(energy[0], 0.02);
    EXPECT_GT(energy[1], energy[0] / 2) << "full " << energy[0] << ", -30 dB " << energy[1];
    EXPECT_LT(energy[1], energy[0] * 2) << "full " << energy[0] << ", -30 dB " << energy[1];
    EXPECT_NEAR(gain[1] - gain[0], 30.0, 6.0);
}

// A server of this test's own, killed while the program captures from it and started again
// on the same socket.
TEST(SoundServerCapture, TheServerGoingAwayLeavesSilenceAndItsReturnResumesTheAnalysis) {
    REQUIRE_TEST_SERVER();
    const std::string dir = fixtureDirectory() + "/own-server";
    const std::string server = "unix:" + dir + "/native";
    const std::string script =
        std::string(TAVORINE_SOURCE_DIR) + "/scripts/pulseaudio-test-server.sh";
    const auto startServer = [&] {
        auto daemon = std::make_unique<RunningProcess>(std::vector<std::string>{script, dir});
        for (int i = 0; i < 100; ++i) {
            int code = 0;
            shellOutput("PULSE_SERVER=" + server + " pactl info > /dev/null 2>&1", &code);
            if (code == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return daemon;
    };
    auto daemon = startServer();
    CaptureRun run({"--capture"}, onServer(server));
    ASSERT_FALSE(run.window.empty()) << run.program->output();
    ASSERT_TRUE(run.program->waitForOutput("Capturing from " + kMonitor, 1));

    daemon.reset();  // SIGKILL: gone without a goodbye
    EXPECT_TRUE(run.program->waitForOutput(
        "Capture device lost (the device was disconnected): the visuals carry on in silence", 10))
        << run.program->output();
    const std::vector<Reading> lost = run.readFor(1.5, 1);
    ASSERT_FALSE(lost.empty()) << "the keys no longer answer\n" << run.program->output();
    EXPECT_NE(run.program->output().find("(device lost: silent)"), std::string::npos);

    daemon = startServer();
    const auto player = playInLoop(makeClickTrack(), server, kRawFloats);
    EXPECT_TRUE(run.program->waitForOutput(
        "Capture device back (" + kMonitor + "): the analysis resumes", 20))
        << run.program->output();
    run.readFor(2.0);
    const std::vector<Reading> back = run.readFor(2.0, 1);
    ASSERT_FALSE(back.empty()) << run.program->output();
    EXPECT_GT(back.back().level, 0.001) << run.program->output();
    EXPECT_GT(back.back().energy, 0.01) << run.program->output();

    daemon.reset();  // and gone again: Esc must still end the program at once
    run.program->waitForOutput("the device was disconnected", 10);
    run.expectEscapeEndsIt();
}
