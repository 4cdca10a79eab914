// SPDX-License-Identifier: GPL-3.0-or-later
// The capture delay as the sound server reports it: the tests' own PulseAudio daemon
// (scripts/pulseaudio-test-server.sh at PULSE_SERVER) when it runs, and a server that is not
// there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "audio/capture_latency.h"
#include "tests/support/process.h"

using AudioAnalysis::sound_server_capture_lead;

namespace {

bool testServerRuns() {
    if (std::getenv("PULSE_SERVER") == nullptr) return false;
    int code = 0;
    const std::string sink = shellOutput("pactl get-default-sink 2> /dev/null", &code);
    return code == 0 && ("\n" + sink).find("\ntavorine_test\n") != std::string::npos;
}

}  // namespace

TEST(CaptureLatency, AMonitorRunsAheadOfItsOutputByWhatTheOutputHolds) {
    if (!testServerRuns()) GTEST_SKIP() << "no test sound server at PULSE_SERVER";
    // The null sink holds up to 2 s while nobody asks it for less.
    for (const char* source : {"Monitor of Tavorine test output", "tavorine_test.monitor"}) {
        double lead = -100.0;
        ASSERT_TRUE(sound_server_capture_lead(source, &lead)) << source;
        EXPECT_GE(lead, 0.0) << source;
        EXPECT_LE(lead, 2.1) << source;
    }
    double untouched = 42.0;
    EXPECT_FALSE(sound_server_capture_lead("No such source", &untouched));
    EXPECT_EQ(untouched, 42.0);
}

TEST(CaptureLatency, AServerThatIsNotThereGivesNoFigureWithoutHanging) {
    const char* before = std::getenv("PULSE_SERVER");
    const std::string saved = before ? before : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/tavorine/native", 1);
    const auto start = std::chrono::steady_clock::now();
    double lead = 0.0;
    EXPECT_FALSE(sound_server_capture_lead("Monitor of Tavorine test output", &lead));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    if (before) {
        setenv("PULSE_SERVER", saved.c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
}
