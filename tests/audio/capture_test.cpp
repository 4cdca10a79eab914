// SPDX-License-Identifier: GPL-3.0-or-later
// Live capture through SDL's disk driver, which reads "captured" sound from a file or a pipe.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>

#include "audio/capture_devices.h"
#include "audio/mp3_player.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

using namespace AudioAnalysis;

namespace {

bool eventually(const std::function<bool()>& condition, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using Band = double FrequencyBands::*;
Band loudestBand(const FrequencyBands& bands) {
    Band loudest = &FrequencyBands::bass;
    for (Band band : {&FrequencyBands::low_mid, &FrequencyBands::mid, &FrequencyBands::high_mid,
                      &FrequencyBands::treble}) {
        if (bands.*band > bands.*loudest) loudest = band;
    }
    return loudest;
}

// Raw 32-bit float stereo at 44.1 kHz, the format the capture opens, made by sox.
std::string makeRawInput(const std::string& name, const std::string& synth) {
    const std::string path = fixtureDirectory() + "/" + name;
    int code = 0;
    const std::string output = shellOutput(
        "sox -n -r 44100 -c 2 -e floating-point -b 32 -t raw '" + path + "' " + synth + " 2>&1",
        &code);
    EXPECT_EQ(code, 0) << output;
    return path;
}

// Capture input from `path`; playback, if anything tried it, would land in the returned file.
std::string captureFrom(const std::string& path) {
    const std::string played = useDiskAudioDriver("played.raw");
    unlink(played.c_str());
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
    return played;
}

}  // namespace

TEST(Capture, AnalysesWhatTheDeviceHearsAndPlaysNothing) {
    // 400 Hz reads as low mids only when each bin is taken per frame, not per float.
    const std::string lowMidThenTreble =
        makeRawInput("low_mid_treble.raw", "synth 1 sine 400 : synth 1 sine 12000");
    const std::string played = captureFrom(lowMidThenTreble);
    MP3Player player;
    const double openedAt = steadySeconds();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.start_capture(""));
    const std::string opened = testing::internal::GetCapturedStdout();
    EXPECT_NE(opened.find("Capturing from "), std::string::npos) << opened;
    EXPECT_NE(opened.find(": 44100 Hz, 2 channels, 32-bit float"), std::string::npos) << opened;

    const CaptureStatus status = player.capture_status();
    EXPECT_TRUE(status.active);
    EXPECT_FALSE(status.lost);
    EXPECT_EQ(status.sample_rate, 44100);
    EXPECT_EQ(status.channels, 2u);
    EXPECT_TRUE(player.is_playing);

    // The position is the captured stream's time, so it says which tone the frame holds.
    ASSERT_TRUE(eventually([&] { return player.current_position > 0.6; }));
    AudioFeatures features = player.get_current_features();
    EXPECT_EQ(loudestBand(features.bands), &FrequencyBands::low_mid);
    EXPECT_GT(features.energy, 0.3);
    EXPECT_GT(features.newest_sample_arrival, openedAt);  // when the callback brought it
    EXPECT_LE(features.newest_sample_arrival, steadySeconds());

    ASSERT_TRUE(eventually([&] { return player.current_position > 1.6; }));
    features = player.get_current_features();
    EXPECT_EQ(loudestBand(features.bands), &FrequencyBands::treble);

    testing::internal::CaptureStdout();
    player.stop();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(player.capture_status().active);
    struct stat info {};
    EXPECT_NE(stat(played.c_str(), &info), 0) << "a playback device was opened";
}

TEST(Capture, DeviceIsChosenByExactNameElseByTheOnlyNameContainingIt) {
    const std::vector<std::string> names = {"Built-in Microphone",
                                            "Monitor of Built-in Audio Analog Stereo",
                                            "Monitor of HDMI Audio", "USB Mic"};
    struct Case {
        const char* requested;
        int expected;
    };
    for (Case c : {Case{"USB Mic", 3},
                   {"monitor of built-in", 1},
                   {"HDMI", 2},
                   {"Monitor", kSeveralDevices},
                   {"mic", kSeveralDevices},
                   {"Bluetooth", kNoDevice},
                   {"", kNoDevice}}) {
        EXPECT_EQ(choose_capture_device(c.requested, names), c.expected) << c.requested;
    }
    // An exact name wins even when it is also part of another name.
    EXPECT_EQ(choose_capture_device("Mic", {"Mic", "USB Mic"}), 0);
}

// --capture alone: the monitor of the default output (its name holds the output's, in any
// language), else the default input.
TEST(Capture, CaptureAloneTakesTheMonitorOfTheDefaultOutputElseTheDefaultInput) {
    const std::string builtIn = "Built-in Audio Analog Stereo";
    struct Case {
        std::string output, input;
        std::vector<std::string> names;
        int expected;
        std::string why;
    };
    for (const Case& c :
         {Case{"Null Output", "Monitor of Null Output", {"Monitor of Null Output"}, 0, "output"},
          Case{builtIn,
               builtIn,
               {builtIn, "Monitor of " + builtIn, "Monitor of HDMI"},
               1,
               "default output, " + builtIn + ", plays"},
          Case{"HDMI", builtIn, {"Monitor of " + builtIn, "Monitor of HDMI", builtIn}, 1, "HDMI"},
          Case{"Null Output",
               "",
               {"Monitor of Null Output 2", "Monitor of Null Output"},
               1,
               "Null Output"},
          Case{"Sortie", "Micro", {"Micro", "Moniteur de Sortie"}, 1, "Sortie"},
          Case{"Speakers", "USB Mic", {"Line In", "USB Mic"}, 1, "no monitor of the default"},
          Case{"", "", {"System audio capture device"}, kNoDevice, "system's default input"},
          Case{"Speakers", "Mic", {"Line In"}, kNoDevice, "no monitor of the default"}}) {
        const FollowedDevice followed = choose_followed_device(c.output, c.input, c.names);
        EXPECT_EQ(followed.index, c.expected) << c.output << " / " << c.input;
        EXPECT_NE(followed.reason.find(c.why), std::string::npos) << followed.reason;
    }
}

TEST(Capture, AnUnknownDeviceIsRefusedWithTheListOfDevices) {
    captureFrom(makeRawInput("short.raw", "synth 0.2 sine 440"));
    MP3Player player;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.start_capture("Studio Interface"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no capture device matches 'Studio Interface'"), std::string::npos) << said;
    EXPECT_NE(said.find("\n  System audio capture device\n"), std::string::npos) << said;
    EXPECT_FALSE(player.is_playing);
    EXPECT_FALSE(player.capture_status().active);
}

// Output the test reads back, and shows after a failed assertion instead of losing it.
class CapturedOutput {
public:
    CapturedOutput() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~CapturedOutput() {
        if (capturing_) finish();
        if (testing::Test::HasFailure()) std::fprintf(stderr, "%s", said_.c_str());
    }
    const std::string& finish() {
        if (capturing_) {
            said_ = testing::internal::GetCapturedStdout();
            said_ += testing::internal::GetCapturedStderr();
            capturing_ = false;
        }
        return said_;
    }

private:
    bool capturing_ = true;
    std::string said_;
};

// Feeds a named pipe from this process and stops when told, even while nobody reads.
class PipeFeeder {
public:
    PipeFeeder(const std::string& path, std::string bytes) : bytes_(std::move(bytes)) {
        // Read-write: the open does not wait for a reader, and while this end stays open the
        // reader never sees the end of the file.
        fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) thread_ = std::thread([this] { feed(); });
    }
    ~PipeFeeder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        closeEnd();
    }
    bool ok() const { return fd_ >= 0; }
    bool everythingWritten() const { return written_ == bytes_.size(); }
    // The end of the file, which releases the reading side.
    void closeEnd() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    void feed() {
        while (!stop_ && written_ < bytes_.size()) {
            pollfd writable{fd_, POLLOUT, 0};
            if (poll(&writable, 1, 20) <= 0) continue;
            const ssize_t n = write(fd_, bytes_.data() + written_, bytes_.size() - written_);
            if (n > 0) written_ += static_cast<size_t>(n);
        }
    }
    std::string bytes_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> written_{0};
    std::thread thread_;
};

// A pipe as the device: the capture stalls when the writer stops writing, as a device that
// went away does, and the analysis carries on in silence.
TEST(Capture, ADeviceThatStopsDeliveringLeavesSilenceAndTheEngineRunning) {
    const std::string pipePath = fixtureDirectory() + "/stalling.fifo";
    unlink(pipePath.c_str());
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // Eight seconds of a 20-ms burst every half second: the tracker has a tempo when the sound
    // stops, even when a busy machine made the analysis skip ahead and start it again.
    std::ifstream clicksFile(
        makeRawInput("clicks_8s.raw", "synth 0.02 square 1000 pad 0 0.48 repeat 15"),
        std::ios::binary);
    const std::string clicks{std::istreambuf_iterator<char>(clicksFile), {}};
    ASSERT_EQ(clicks.size(), 8u * 44100 * 2 * sizeof(float));

    captureFrom(pipePath);
    CapturedOutput output;
    {
        MP3Player player;
        // Declared after the player, so the reading side sees the end of the file before the
        // player stops, however the block ends: stopping waits for SDL's reading thread.
        PipeFeeder feeder(pipePath, clicks);
        ASSERT_TRUE(feeder.ok()) << std::strerror(errno);
        player.set_beat_source(BeatSource::AUTO);  // the live tracker
        ASSERT_TRUE(player.start_capture(""));
        // The clicks arrive and the tracker finds their tempo.
        ASSERT_TRUE(eventually([&] { return player.get_current_features().tempo > 0.0; }));
        ASSERT_TRUE(eventually([&] { return feeder.everythingWritten(); }));
        ASSERT_TRUE(eventually([&] { return player.capture_status().lost; }));
        EXPECT_TRUE(eventually([&] { return player.get_current_features().is_silence; }, 1.0));
        EXPECT_EQ(player.get_current_features().bands.bass, 0.0);
        // Silence has no tempo: none is made up (nor kept) while the device is lost. The
        // frame analysed just before the loss may still be the newest for a moment.
        EXPECT_TRUE(eventually([&] { return player.get_current_features().tempo == 0.0; }, 5.0));
        double tempo = 0.0;
        eventually([&] { return (tempo = player.get_current_features().tempo) != 0.0; }, 1.0);
        EXPECT_EQ(tempo, 0.0);
        EXPECT_TRUE(player.is_playing);
        feeder.closeEnd();
        player.stop();
    }
    const std::string said = output.finish();
    EXPECT_NE(said.find("Capture device lost (no sound has arrived for two seconds): the visuals "
                        "carry on in silence"),
              std::string::npos)
        << said;
}

// NaN samples from the device are silence to the analysis, with one warning. (The analysis
// downstream of the ring happens to survive them today; the ring is where they stop.)
TEST(Capture, SamplesThatAreNotNumbersAreAnalysedAsSilence) {
    const std::string tone = makeRawInput("tone_2s.raw", "synth 2 sine 400");
    std::string bytes = shellOutput("cat '" + tone + "'");
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const size_t from = 44100 * 2 / 2;  // half a second in, 11 ms long
    for (size_t i = from; i < from + 485 * 2; ++i)
        std::memcpy(&bytes[i * sizeof(float)], &notANumber, sizeof notANumber);
    captureFrom(writeFixture("tone_nan.raw", bytes));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        MP3Player player;
        player.set_gain({GainMode::AUTOMATIC, 0.0});  // as --capture always has it
        ASSERT_TRUE(player.start_capture(""));
        ASSERT_TRUE(eventually([&] { return player.current_position > 1.5; }));
        const AudioFeatures features = player.get_current_features();
        EXPECT_GT(features.energy, 0.1);
        EXPECT_EQ(loudestBand(features.bands), &FrequencyBands::low_mid);
        player.stop();
    }
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string warning =
        "delivered samples that are not numbers (infinite or NaN); they are analysed as "
        "silence";
    EXPECT_NE(said.find(warning), std::string::npos) << said;
    EXPECT_EQ(said.find(warning), said.rfind(warning)) << said;
}
