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

#include "audio/simple_fft.h"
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
TEST(AnalysisLoop, FrameIsTheWindowOfFramesFromThePositionMixedToOneChannel) {
    useDiskAudioDriver("/dev/null");
    MP3Player player;
    BeatDetectionParams params;
    params.hop_size = 2205;  // 50 ms at 44.1 kHz
    player.set_beat_detection_params(params);
    ASSERT_TRUE(player.load(makeMp3("noise_stereo.mp3", "whitenoise", 0.5, 44100, 2)));
    const std::vector<float> data = Access::audioData(player);
    const size_t length = 1024, rate = 44100;
    const size_t lastFits = (data.size() - 2 * length) / 2 - 1;  // its end stays inside
    FrameLog log(player);

    struct Case {
        const char* name;
        size_t frame;   // first frame (pair of samples) of the analysed window
        double within;  // share of a frame's time past its start: never rounds up
        bool analysed;
    };
    const Case cases[] = {
        {"a quarter second in", rate / 4, 0.5, true},
        {"late in a frame's time", 7, 0.9, true},
        {"the last frame that fits", lastFits, 0.5, true},
        {"a frame that would end on the last sample", lastFits + 1, 0.5, false},
        {"inside the last frame's length", data.size() / 2 - 100, 0.5, false},
        {"back from the end", 4096, 0.5, true},
    };
    Access::startAnalysisOnly(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double position = (static_cast<double>(c.frame) + c.within) / rate;
        player.current_position = position;
        if (!c.analysed) {
            sleepMs(400);  // eight hops: one frame begun before the move may still arrive
            EXPECT_LE(log.countAt(position), 1u);
            continue;
        }
        // The first frame reported here may have been cut before the move.
        ASSERT_TRUE(waitFor([&] { return log.countAt(position) >= 2; }));
        std::vector<float> mono(length);
        for (size_t f = 0; f < length; ++f) {
            const float* pair = data.data() + 2 * (c.frame + f);
            mono[f] = (pair[0] + pair[1]) * 0.5f;
        }
        const std::vector<double> expected = magnitude_spectrum(mono.data(), mono.size());
        const std::vector<Frame> frames = log.frames();
        const auto last = std::find_if(frames.rbegin(), frames.rend(),
                                       [&](const Frame& f) { return f.position == position; });
        EXPECT_TRUE(last->spectrum == expected) << "not the frame at " << c.frame;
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

    // Bins are rate / 1024 wide whatever the channel count.
    const double binHz = 44100.0 / 1024;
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

// A tone lands in the band that names its frequency, and the same sound gives the same
// features whatever the channel count (the channels are mixed before the analysis).
TEST(AnalysisLoop, ToneBandsAreTheSameForEveryChannelCount) {
    useDiskAudioDriver("/dev/null");
    using Band = double FrequencyBands::*;
    struct Case {
        int hz;
        Band band;
        const char* name;
    };
    const Case cases[] = {{100, &FrequencyBands::bass, "bass"},
                          {400, &FrequencyBands::low_mid, "low mid"},
                          {1500, &FrequencyBands::mid, "mid"},
                          {6000, &FrequencyBands::treble, "treble"}};
    const Band bands[] = {&FrequencyBands::bass, &FrequencyBands::low_mid, &FrequencyBands::mid,
                          &FrequencyBands::high_mid, &FrequencyBands::treble};
    for (const Case& c : cases) {
        AudioFeatures mono;
        for (int channels : {1, 2, 6}) {
            SCOPED_TRACE(std::to_string(c.hz) + " Hz, " + std::to_string(channels) + " channels");
            const std::string name =
                "tone_" + std::to_string(c.hz) + "_" + std::to_string(channels) + ".wav";
            const std::string path = makeFixture(
                name, "sox -n -r 44100 -c " + std::to_string(channels) + " \"$OUT\" synth 2 sine " +
                          std::to_string(c.hz) + " gain -6");
            MP3Player player;
            ASSERT_TRUE(player.load(path));
            player.get_sample_count();  // decoded to the end
            player.analyze_frame_at(1.0);
            const AudioFeatures f = player.get_current_features();
            double most = 0.0;
            for (Band b : bands) most = std::max(most, f.bands.*b);
            EXPECT_EQ(f.bands.*c.band, most) << "not the " << c.name << " band";
            EXPECT_GT(f.bands.*c.band, 0.4);  // no window: a narrow band leaks
            if (channels == 1) {
                mono = f;
                continue;
            }
            for (Band b : bands) EXPECT_NEAR(f.bands.*b, mono.bands.*b, 1e-4);
            EXPECT_NEAR(f.energy, mono.energy, 1e-4);
            EXPECT_NEAR(f.zero_crossing_rate, mono.zero_crossing_rate, 1e-4);
            EXPECT_NEAR(f.spectral_centroid, mono.spectral_centroid, 0.01);
            EXPECT_EQ(f.spectrum.size(), 512u);
        }
    }
}

// Every channel counts: a tone on the left and another on the right both reach the bands.
TEST(AnalysisLoop, EachChannelOfAFrameIsHeard) {
    useDiskAudioDriver("/dev/null");
    const std::string path =
        makeFixture("left_100_right_1500.wav",
                    "sox -n -r 44100 -c 2 \"$OUT\" synth 2 sine 100 sine 1500 gain -6");
    MP3Player player;
    ASSERT_TRUE(player.load(path));
    player.get_sample_count();
    player.analyze_frame_at(1.0);
    const FrequencyBands bands = player.get_current_features().bands;
    EXPECT_GT(bands.bass, 0.25);
    EXPECT_GT(bands.mid, 0.25);
}
