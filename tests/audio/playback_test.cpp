// SPDX-License-Identifier: GPL-3.0-or-later
// The transport and the playback thread, heard through SDL's disk driver.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

using namespace AudioAnalysis;
using Access = MP3PlayerTestAccess;

namespace {

// Polls until the condition holds; the bound only stops a broken run from hanging.
bool waitFor(const std::function<bool()>& condition, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Silence the device inserts (start-up, pause, a late refill) is not part of the music.
std::vector<float> withoutZeros(const std::vector<float>& samples) {
    std::vector<float> kept;
    for (float s : samples) {
        if (s != 0.0f) kept.push_back(s);
    }
    return kept;
}

// Whether the samples [first, first + count) reached the device in one piece; silence the
// device put in while a loaded machine was late with a refill does not count as a break.
bool wasHeard(const std::vector<float>& heard, const float* first, size_t count) {
    const std::vector<float> music = withoutZeros(heard);
    const std::vector<float> wanted = withoutZeros(std::vector<float>(first, first + count));
    return std::search(music.begin(), music.end(), wanted.begin(), wanted.end()) != music.end();
}

std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    std::copy(bytes.begin(), bytes.begin() + samples.size() * 4,
              reinterpret_cast<char*>(samples.data()));
    return samples;
}

// A real-time device that keeps nothing.
void useDeviceWithoutOutput() {
    useDiskAudioDriver("/dev/null");
}

std::string shortStereo() {
    return makeMp3("short_stereo.mp3", "sine 440 sine 660", 0.3, 44100, 2);
}
std::string sweepMono() {
    return makeMp3("sweep_mono.mp3", "sine 200-3000", 2.0, 44100, 1);
}

}  // namespace

TEST(Playback, DeviceGetsTheSamplesTimesVolumeInOrderAndWrapsAround) {
    const std::string written = useDiskAudioDriver("written.raw");
    MP3Player player;
    ASSERT_TRUE(player.load(shortStereo()));
    player.set_volume(0.5);
    const std::vector<float>& data = Access::audioData(player);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.play());
    // Counted in music, not bytes: a busy machine lets the device write silence in between.
    const size_t wanted = withoutZeros(data).size() * 5 / 2;
    EXPECT_TRUE(waitFor([&] { return withoutZeros(readFloats(written)).size() >= wanted; }));
    player.stop();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Audio opened: 44100Hz, 2 channels, format=33056\n"), std::string::npos);
    EXPECT_NE(printed.find("Audio looped back to beginning\n"), std::string::npos);

    std::vector<float> scaled;
    for (float s : data) scaled.push_back(static_cast<float>(s * 0.5));
    const std::vector<float> pass = withoutZeros(scaled);
    const std::vector<float> heard = withoutZeros(readFloats(written));
    ASSERT_GE(heard.size(), 2 * pass.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], pass[i % pass.size()]) << "sample " << i << " of " << heard.size();
    }
}

TEST(Playback, SeekMovesWhatIsHeard) {
    const std::string written = useDiskAudioDriver("seek.raw");
    MP3Player player;
    ASSERT_TRUE(player.load(sweepMono()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(waitFor([&] { return player.current_position > 0.2; }));
    player.seek(1.5);
    EXPECT_GE(player.current_position, 1.5);
    ASSERT_TRUE(waitFor([&] { return player.current_position > 1.7; }));
    EXPECT_LT(player.current_position, 1.95);  // continued from 1.5, not from where it was
    player.stop();

    const std::vector<float>& data = Access::audioData(player);
    const std::vector<float> heard = readFloats(written);
    EXPECT_TRUE(wasHeard(heard, data.data() + 44100 * 3 / 2, 4096))
        << "the samples at 1.5 s never reached the device";
    // Only about 0.5 s was played: the stretch from 0.7 s to 1.4 s was skipped.
    EXPECT_FALSE(wasHeard(heard, data.data() + 44100, 4096));
}

TEST(Playback, PauseFreezesThePositionAndResumeContinues) {
    useDeviceWithoutOutput();
    MP3Player player;
    ASSERT_TRUE(player.load(sweepMono()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(waitFor([&] { return player.current_position > 0.1; }));
    EXPECT_TRUE(player.pause());
    EXPECT_TRUE(player.is_paused);
    sleepMs(30);  // a pass already under way may still publish once
    const double frozen = player.current_position;
    sleepMs(200);
    EXPECT_EQ(player.current_position, frozen);
    EXPECT_TRUE(player.pause());  // a second pause resumes
    EXPECT_FALSE(player.is_paused);
    ASSERT_TRUE(waitFor([&] { return player.current_position > frozen + 0.05; }));
    EXPECT_LT(player.current_position, frozen + 1.0);

    ASSERT_TRUE(player.pause());
    EXPECT_TRUE(player.play());  // play resumes a paused player
    EXPECT_FALSE(player.is_paused);
    EXPECT_TRUE(player.play());  // and changes nothing while playing
    EXPECT_TRUE(player.is_playing);
    player.stop();
}

TEST(Playback, StopJoinsTheThreadsAndResetsThePosition) {
    useDeviceWithoutOutput();
    MP3Player player;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(player.stop());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing was playing";

    ASSERT_TRUE(player.load(sweepMono()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(waitFor([&] { return player.current_position > 0.1; }));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(player.stop());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Stopping MP3 player...\nMP3 player stopped.\n");  // no force joining
    EXPECT_FALSE(player.is_playing);
    EXPECT_FALSE(player.is_paused);
    EXPECT_EQ(player.current_position, 0.0);
    sleepMs(50);
    EXPECT_EQ(player.current_position, 0.0);  // nothing left running to write it

    ASSERT_TRUE(player.play());  // s then r: plays again from the start
    ASSERT_TRUE(waitFor([&] { return player.current_position > 0.05; }));
    EXPECT_LT(player.current_position, 1.0);
}

TEST(Playback, SeekAndVolumeClamp) {
    MP3Player player;
    player.seek(3.0);  // nothing loaded: ignored
    EXPECT_EQ(player.current_position, 0.0);
    ASSERT_TRUE(player.load(sweepMono()));
    struct Case {
        double asked, position;
    };
    for (Case c : {Case{-5.0, 0.0}, {1.25, 1.25}, {1e9, player.duration.load()}}) {
        player.seek(c.asked);
        EXPECT_EQ(player.current_position, c.position) << c.asked;
    }
    for (Case c : {Case{2.0, 1.0}, {-1.0, 0.0}, {0.25, 0.25}}) {
        player.set_volume(c.asked);
        EXPECT_EQ(player.get_volume(), c.position) << c.asked;
    }
}

TEST(Playback, LoadWhilePlayingStopsAndReplacesTheSamples) {
    useDeviceWithoutOutput();
    MP3Player player;
    ASSERT_TRUE(player.load(sweepMono()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(waitFor([&] { return player.current_position > 0.05; }));  // device opened
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.load(shortStereo()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Stopping MP3 player...\nMP3 player stopped.\n"), 0u) << printed;
    EXPECT_FALSE(player.is_playing);
    EXPECT_EQ(Access::channels(player), 2u);
    EXPECT_NEAR(player.duration, 0.3, 0.01);
}

TEST(Playback, WithoutADeviceThePositionStillRunsAndLoops) {
    useDiskAudioDriver("no/such/directory/out.raw");
    MP3Player player;
    ASSERT_TRUE(player.load(shortStereo()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(player.play());
    double highest = 0.0;
    const bool wrapped = waitFor([&] {
        const double p = player.current_position;
        highest = std::max(highest, p);
        return highest > 0.2 && p < 0.1;
    });
    player.stop();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(wrapped) << "highest position " << highest;
    EXPECT_NE(errors.find("Failed to open audio device: "), std::string::npos) << errors;
    EXPECT_NE(printed.find("Audio looped back to beginning\n"), std::string::npos);
}

TEST(Playback, ContinuousCallbacksFollowTheTransport) {
    useDeviceWithoutOutput();
    for (bool enabled : {true, false}) {
        MP3Player player;
        AnalysisParams params;
        params.callback_interval_ms = 30;
        params.enable_continuous_callbacks = enabled;
        player.set_analysis_params(params);
        std::atomic<int> rounds{0}, frames{0};
        player.add_continuous_callback([&](const AudioFeatures&, double) { ++rounds; });
        player.add_event_callback([&](const AudioFeatures& f, double) {
            if (f.spectrum.size() == 512) ++frames;
        });
        ASSERT_TRUE(player.load(sweepMono()));
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(waitFor([&] { return frames > 10; }));
        if (enabled) {
            ASSERT_TRUE(waitFor([&] { return rounds >= 3; }));
            player.pause();
            sleepMs(100);
            const int paused = rounds;
            sleepMs(200);
            EXPECT_EQ(rounds, paused);
        } else {
            EXPECT_EQ(rounds, 0);
        }
        player.stop();
    }
}

TEST(Playback, CallbackListsCanChangeWhileFramesAreDispatched) {
    useDeviceWithoutOutput();
    MP3Player player;
    ASSERT_TRUE(player.load(sweepMono()));
    std::atomic<int> calls{0};
    ASSERT_TRUE(player.play());
    for (int i = 0; i < 200; ++i) {
        player.add_specific_event_callback([&](const AudioEvent&) { ++calls; });
        player.add_event_callback([&](const AudioFeatures&, double) { ++calls; });
        player.add_continuous_callback([&](const AudioFeatures&, double) { ++calls; });
        if (i % 3 == 0) player.clear_specific_event_callbacks();
        if (i % 5 == 0) player.clear_event_callbacks();
        if (i % 7 == 0) player.clear_continuous_callbacks();
        (void)player.get_current_features();
        sleepMs(2);
    }
    EXPECT_GT(calls, 0);
    player.clear_all_callbacks();
    player.stop();
}

// A pass that has computed its position but not yet published it while stop or seek moves
// the position: what stop or seek set must stay, on both the device and the clock path.
TEST(Playback, StopAndSeekWinOverAPassInFlight) {
    struct Case {
        const char* name;
        bool device, stopping;
    };
    for (Case c : {Case{"stop, device", true, true},
                   {"seek, device", true, false},
                   {"stop, no device", false, true},
                   {"seek, no device", false, false}}) {
        SCOPED_TRACE(c.name);
        if (c.device) {
            useDeviceWithoutOutput();
        } else {
            useDiskAudioDriver("no/such/directory/out.raw");
        }
        MP3Player player;
        ASSERT_TRUE(player.load(sweepMono()));
        const double moved = c.stopping ? 0.0 : 1.5;
        std::atomic<bool> hold{false}, held{false};
        std::atomic<int> published{0};  // passes seen after the held one
        std::array<std::atomic<double>, 2> after{};
        Access::beforePositionPublish(player, [&] {
            if (hold.exchange(false)) {
                held = true;
                waitFor([&] { return player.current_position == moved; }, 5.0);
                return;
            }
            if (!held) return;
            const int n = published++;  // each entry sees what the pass before it published
            if (n < 2) after[n] = player.current_position.load();
        });
        testing::internal::CaptureStderr();
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(waitFor([&] { return player.current_position > 0.3; }));
        hold = true;
        ASSERT_TRUE(waitFor([&] { return held.load(); }));
        if (c.stopping) {
            player.stop();
            EXPECT_EQ(player.current_position, 0.0);
            ASSERT_TRUE(player.play());  // s then space: from the start, not from 0.3 s on
            ASSERT_TRUE(waitFor([&] { return player.current_position > 0.05; }));
            EXPECT_LT(player.current_position, 0.25);
        } else {
            player.seek(moved);
            ASSERT_TRUE(waitFor([&] { return published >= 2; }));
            for (const auto& position : after) {
                EXPECT_GE(position, moved);
                EXPECT_LT(position, moved + 0.4);
            }
        }
        player.stop();
        testing::internal::GetCapturedStderr();
    }
}

// No thread for the engine: play says so, whatever started is stopped again, and the
// player still works once threads can be had.
TEST(Playback, ThreadStartFailureIsReportedAndLeavesNothingRunning) {
    useDeviceWithoutOutput();
    for (int failing : {1, 2, 3}) {  // playback, analysis, monitoring
        SCOPED_TRACE(failing);
        MP3Player player;
        ASSERT_TRUE(player.load(sweepMono()));
        Access::failThreadStart(player, failing);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.play());
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Failed to start audio thread: thread creation refused"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(printed.find("Force joining"), std::string::npos) << printed;
        EXPECT_FALSE(player.is_playing);
        EXPECT_EQ(player.current_position, 0.0);

        Access::clearThreadStartFailure(player);
        ASSERT_TRUE(player.play());
        EXPECT_TRUE(waitFor([&] { return player.current_position > 0.05; }));
        player.stop();
    }
}

namespace {

// Twenty minutes of a slow sweep: every stretch differs, and decoding it takes a while.
constexpr double kLongSeconds = 1200.0;
constexpr int kLongRate = 22050;

std::string longRecording() {
    return makeMp3("long_sweep.mp3", "sine 100-4000", kLongSeconds, kLongRate, 1, "-b 32 -q 9");
}

// Index of the first sample that is not silence, or the size when there is none.
size_t firstSound(const std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0.0f) return i;
    }
    return samples.size();
}

}  // namespace

// The first second is decoded in load, the rest on the decoder thread while the music plays;
// the analysis and a reader waiting for samples run at the same time.
TEST(ProgressiveDecoding, MusicStartsAtOnceAndPlaysExactlyTheDecodedSamples) {
    const std::string path = longRecording();
    const std::vector<int16_t> reference = referenceSamples(path);
    const std::string written = useDiskAudioDriver("long.raw");
    MP3Player player;
    testing::internal::CaptureStdout();
    const auto loadCalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.load(path));
    EXPECT_FALSE(player.decoding_finished());  // load did not wait for the whole file
    const float* samplesAtLoad = player.decoded_samples();
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(
        waitFor([&] { return firstSound(readFloats(written)) < readFloats(written).size(); }));
    const double firstAudio =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadCalled).count();
    EXPECT_LT(firstAudio, 0.5);

    // A reader that needs samples the decoder has not reached yet waits for them.
    const size_t later = static_cast<size_t>(kLongRate) * 600;
    ASSERT_TRUE(player.wait_until_decoded(later));
    EXPECT_GE(player.decoded_sample_count(), later);
    EXPECT_EQ(player.decoded_samples()[later - 1], reference[later - 1] * 3.0517578125e-05f);
    ASSERT_TRUE(waitFor([&] { return player.current_position > 1.5; }));
    player.stop();
    player.wait_until_decoded(SIZE_MAX);
    EXPECT_EQ(player.decoded_samples(), samplesAtLoad);  // never moved under its readers
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Converted to " + std::to_string(reference.size()) + " float samples"),
              std::string::npos);

    const std::vector<float> heard = withoutZeros(readFloats(written));
    std::vector<float> decoded;
    for (size_t i = 0; i < heard.size() * 2 && i < reference.size(); ++i) {
        decoded.push_back(reference[i] * 3.0517578125e-05f);
    }
    const std::vector<float> expected = withoutZeros(decoded);
    ASSERT_GT(heard.size(), static_cast<size_t>(kLongRate));
    for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], expected[i]) << "sample " << i;
    }
}

TEST(ProgressiveDecoding, ASeekPastTheDecodedPartPlaysTheRightSamplesOnceTheyAreThere) {
    const std::string path = longRecording();
    const std::string written = useDiskAudioDriver("long_seek.raw");
    MP3Player player;
    ASSERT_TRUE(player.load(path));
    ASSERT_TRUE(player.play());
    const double target = kLongSeconds - 60.0;
    const size_t targetIndex = static_cast<size_t>(target * kLongRate);
    player.seek(target);
    ASSERT_LT(player.decoded_sample_count(), targetIndex);  // really beyond the decoded part
    ASSERT_TRUE(waitFor([&] { return player.current_position > target + 0.5; }, 60.0));
    player.stop();

    const std::vector<float> heard = readFloats(written);
    EXPECT_TRUE(wasHeard(heard, player.decoded_samples() + targetIndex, 4096))
        << "the samples at the sought place never reached the device";
    // Nothing from between the first second and the sought place was played instead.
    EXPECT_FALSE(wasHeard(heard, player.decoded_samples() + kLongRate * 300, 4096));
}
