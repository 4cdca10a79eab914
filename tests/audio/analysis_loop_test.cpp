// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis thread: which samples a frame holds, how often frames come, and when none do.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

using namespace AudioAnalysis;
using Access = MP3PlayerTestAccess;
using Clock = std::chrono::steady_clock;

namespace {

bool waitFor(const std::function<bool()>& condition, double seconds = 20.0) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Frame {
    std::vector<double> spectrum;
    double position;  // the player's position when the frame was handed out
    Clock::time_point at;
};

// Every frame the analysis thread hands to the event callbacks.
class FrameLog {
  public:
    explicit FrameLog(MP3Player& player) {
        player.add_event_callback([this](const AudioFeatures& features, double position) {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back({features.spectrum, position, Clock::now()});
        });
    }
    std::vector<Frame> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    size_t countAt(double position) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::count_if(frames_.begin(), frames_.end(),
                             [&](const Frame& f) { return f.position == position; });
    }

  private:
    std::mutex mutex_;
    std::vector<Frame> frames_;
};

// Index of the strongest bin above the lowest few.
size_t peakBin(const std::vector<double>& spectrum) {
    return std::max_element(spectrum.begin() + 3, spectrum.end()) - spectrum.begin();
}

}  // namespace

// The position is held still by the test, so each frame can be matched sample for sample.
TEST(AnalysisLoop, FrameStartsAtPositionTimesRateTimesChannelsAndFitsInTheData) {
    useDiskAudioDriver("/dev/null");
    MP3Player player, reference;
    BeatDetectionParams params;
    params.hop_size = 2205;  // 50 ms at 44.1 kHz
    player.set_beat_detection_params(params);
    ASSERT_TRUE(player.load(makeMp3("noise_stereo.mp3", "whitenoise", 0.5, 44100, 2)));
    const std::vector<float> data = Access::audioData(player);
    const size_t length = 1024, perSecond = 44100 * 2;
    Access::setSampleRate(reference, 44100);
    FrameLog log(player);

    struct Case {
        const char* name;
        size_t start;  // first sample of the frame, counted in interleaved floats
        bool analysed;
    };
    const Case cases[] = {
        {"a quarter second in", perSecond / 4, true},
        {"a start between the two channels of a frame", 7, true},
        {"the last frame that fits", data.size() - length - 1, true},
        {"a frame that would end on the last sample", data.size() - length, false},
        {"inside the last frame's length", data.size() - 100, false},
        {"back from the end", 4096, true},
    };
    Access::startAnalysisOnly(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a sample further on: the truncation lands on `start` whatever the rounding.
        const double position = (static_cast<double>(c.start) + 0.5) / perSecond;
        player.current_position = position;
        if (!c.analysed) {
            sleepMs(400);  // eight hops: one frame begun before the move may still arrive
            EXPECT_LE(log.countAt(position), 1u);
            continue;
        }
        // The first frame reported here may have been cut before the move.
        ASSERT_TRUE(waitFor([&] { return log.countAt(position) >= 2; }));
        const AudioFeatures expected = Access::analyze(reference, data.data() + c.start, length);
        const std::vector<Frame> frames = log.frames();
        const auto last = std::find_if(frames.rbegin(), frames.rend(),
                                       [&](const Frame& f) { return f.position == position; });
        EXPECT_TRUE(last->spectrum == expected.spectrum) << "not the frame at sample " << c.start;
    }
    player.stop();

    const std::vector<Frame> frames = log.frames();
    ASSERT_GE(frames.size(), 2u);
    double shortestGap = 1e9;
    for (size_t i = 1; i < frames.size(); ++i) {
        shortestGap = std::min(
            shortestGap, std::chrono::duration<double>(frames[i].at - frames[i - 1].at).count());
    }
    EXPECT_GE(shortestGap, 0.049) << "two frames closer together than one hop";
}

TEST(AnalysisLoop, IdlesWhilePausedAndResumesAfter) {
    useDiskAudioDriver("/dev/null");
    MP3Player player;
    ASSERT_TRUE(player.load(makeMp3("noise_stereo.mp3", "whitenoise", 0.5, 44100, 2)));
    FrameLog log(player);
    player.current_position = 0.1;
    Access::startAnalysisOnly(player);
    ASSERT_TRUE(waitFor([&] { return log.frames().size() >= 3; }));
    player.is_paused = true;
    sleepMs(150);  // a frame under way when the pause came may still arrive
    const size_t paused = log.frames().size();
    sleepMs(400);
    EXPECT_EQ(log.frames().size(), paused);
    player.is_paused = false;
    EXPECT_TRUE(waitFor([&] { return log.frames().size() >= paused + 3; }));
    player.stop();
}

// With the real playback thread: each frame's strongest frequency is the sweep's frequency
// at the playback position, so the pictures stay in step with what is heard.
TEST(AnalysisLoop, FramesFollowThePlaybackPositionOfAStereoFile) {
    useDiskAudioDriver("/dev/null");
    MP3Player player;
    const double seconds = 3.0, low = 300.0, high = 6000.0;
    ASSERT_TRUE(player.load(makeMp3("sweep_stereo.mp3", "sine 300:6000", seconds, 44100, 2)));
    FrameLog log(player);
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(waitFor([&] { return player.current_position > 2.2; }));
    player.stop();

    // Interleaved stereo of one signal: bins are 88200 / 1024 Hz wide.
    const double binHz = 44100.0 * 2 / 1024;
    int checked = 0, outOfStep = 0;
    std::string example;
    for (const Frame& frame : log.frames()) {
        if (frame.position < 0.1) continue;  // the very start holds the encoder's delay
        const double expected = low + (high - low) * frame.position / seconds;
        const double found = peakBin(frame.spectrum) * binHz;
        ++checked;
        if (std::abs(found - expected) <= 3 * binHz) continue;
        if (outOfStep++ == 0) {
            example = std::to_string(found) + " Hz at " + std::to_string(frame.position) +
                      " s, where the music is at " + std::to_string(expected) + " Hz";
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(outOfStep, 0) << "of " << checked << " frames, e.g. " << example;
}

// The gain stage sits before the whole analysis of a file's frame: energy and spectrum see
// the scaled samples.
TEST(AnalysisLoop, AFileIsAnalysedThroughTheGainStage) {
    useDiskAudioDriver("/dev/null");
    const std::string quiet = makeMp3("quiet_a.mp3", "sine 440 gain -40", 2.0, 44100, 2);
    struct Case {
        GainSettings gain;
        double factor;  // energy against no gain
    };
    double plain = 0.0;
    for (Case c : {Case{{GainMode::OFF, 0.0}, 1.0},
                   {{GainMode::FIXED, 20.0}, 10.0},
                   {{GainMode::FIXED, -6.0}, 0.501}}) {
        testing::internal::CaptureStdout();
        MP3Player player;
        ASSERT_TRUE(player.load(quiet));
        player.set_gain(c.gain);
        player.analyze_frame_at(1.0);
        testing::internal::GetCapturedStdout();
        const AudioFeatures features = player.get_current_features();
        if (c.gain.mode == GainMode::OFF) plain = features.energy;
        EXPECT_NEAR(features.energy, plain * c.factor, plain * c.factor * 0.01) << c.gain.fixed_db;
        EXPECT_GT(features.energy, 0.0);
    }
}
