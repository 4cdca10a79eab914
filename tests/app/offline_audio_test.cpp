// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's analysis and samples driven by the render's clock: the live threads' pace, the
// music's place, looping samples.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/render/offline_audio.h"
#include "tests/audio/mp3_fixtures.h"

namespace {

using AudioAnalysis::AudioFeatures;
using AudioAnalysis::MP3Player;

struct LoadedTrack {
    MP3Player player;
    OfflineAudio audio;
    explicit LoadedTrack(const std::string& path) {
        testing::internal::CaptureStdout();
        AudioAnalysis::AnalysisParams params;
        params.callback_interval_ms = 30;  // as the bridge asks
        player.set_analysis_params(params);
        EXPECT_TRUE(player.load(path));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(startOfflineAudio(audio, player));
    }
};

TEST(OfflineAudio, FramesAndCallbacksComeAtTheThreadsPaceAtTheirOwnMusicPosition) {
    LoadedTrack track(makeMp3("offline_tone.mp3", "sine 440", 2.0, 44100, 2));
    std::vector<double> framePositions, callbackPositions;
    track.player.add_event_callback(
        [&](const AudioFeatures&, double position) { framePositions.push_back(position); });
    track.player.add_continuous_callback(
        [&](const AudioFeatures&, double position) { callbackPositions.push_back(position); });
    analyzeUntil(track.audio, 1.0);
    // A 512-sample hop at 44.1 kHz asks for 11 ms, slept in 10 ms rests: 20 ms; callbacks
    // every 30 ms, the first one interval after the start.
    ASSERT_EQ(framePositions.size(), 51u);
    EXPECT_EQ(callbackPositions.size(), 33u);
    EXPECT_NEAR(framePositions[25], 0.5, 1e-4);
    EXPECT_NEAR(callbackPositions[0], 0.03, 1e-4);
    analyzeUntil(track.audio, 1.0);  // nothing is due twice
    EXPECT_EQ(framePositions.size(), 51u);
    // Past the end the music has looped: the frame due at 2.5 s reads the sample frame that
    // plays at 2.5 s of the video, one whole track length earlier in the track. The frame
    // due at 1.98 s would reach past the track's end (1024 frames from 87318): none there.
    analyzeUntil(track.audio, 2.5);
    ASSERT_EQ(framePositions.size(), 125u);
    const long trackFrames = static_cast<long>(track.player.get_sample_count() / 2);
    EXPECT_EQ(std::lround(framePositions.back() * 44100), 110250 - trackFrames);
}

TEST(OfflineAudio, SpansAddUpToTheVideoLengthAndLoopAtTheTrackEnd) {
    LoadedTrack track(makeMp3("offline_short.mp3", "sine 440", 0.5, 8000, 1));
    std::vector<float> whole(track.audio.trackFrames);
    copyLoopedSamples(track.audio, 0, whole.size(), whole.data());
    size_t handed = 0;
    for (int tick = 1; tick <= 100; ++tick) {  // 1.6 s: more than three times the track
        const std::vector<float>& span =
            takeSampleFramesUntil(track.audio, std::llround(tick * 0.016 * 8000));
        for (size_t i = 0; i < span.size(); ++i) {
            ASSERT_EQ(span[i], whole[(handed + i) % whole.size()]) << "sample " << handed + i;
        }
        handed += span.size();
    }
    EXPECT_EQ(handed, static_cast<size_t>(std::lround(1.6 * 8000)));
}

}  // namespace
