// SPDX-License-Identifier: GPL-3.0-or-later
// Specific events: which are raised, in what order, with what intensity and metadata.

#include <gtest/gtest.h>

#include <utility>

#include "audio/frame_events.h"
#include "tests/audio/player_access.h"

using namespace AudioAnalysis;
using Access = MP3PlayerTestAccess;

namespace {

// Tests of the specific events raised for one analysed frame. FrameEvents::events_for turns
// features and a timestamp into events in a fixed order, keeping values from the previous frame so
// that harmonic and dynamics changes are differences between frames. Recorder attaches numbered
// callbacks to an MP3Player and logs each event with the number of the callback that got it, so
// the interleaving can be checked. Through MP3PlayerTestAccess, the tests drive the player's
// checkEvents and processFrame paths, showing that the previous values advance even when no
// callback is listening.
struct Recorder {
    std::vector<AudioEvent> events;
    std::vector<std::pair<int, int>> calls;  // (callback number, event type)
    void attach(MP3Player& player, int number) {
        player.add_specific_event_callback([this, number](const AudioEvent& e) {
            events.push_back(e);
            calls.emplace_back(number, e.type);
        });
    }
    // Keeps only the calls made to callback `number`, in the order they arrived.
    std::vector<int> types(int number = 0) const {
        std::vector<int> result;
        for (auto [who, type] : calls) {
            if (who == number) result.push_back(type);
        }
        return result;
    }
};

std::vector<int> typesOf(const std::vector<AudioEvent>& events) {
    std::vector<int> types;
    for (const AudioEvent& e : events) types.push_back(e.type);
    return types;
}

// Every field is set past its default threshold so that all seven kinds fire at once; on a first
// frame the changes are measured from zero, so harmonic_change equals the ratio, 0.25, and
// dynamics_change equals 0.5.
AudioFeatures loudEverything() {
    AudioFeatures f;
    f.beat_detected = true;
    f.beat_strength = 0.7;
    f.energy = 0.8;
    f.bands.bass = 0.5;
    f.bands.mid = 0.3;
    f.bands.treble = 0.2;
    f.bands.low_mid = 0.9;  // takes no part in the test
    f.harmonic_ratio = 0.25;
    f.dynamics = 0.5;
    f.onset_strength = 0.3;
    f.is_silence = true;
    return f;
}

}  // namespace

TEST(SpecificEvents, AllKindsInOrderWithTheirIntensityAndMetadata) {
    FrameEvents frameEvents;
    // Empty braces pass default AnalysisParams, so the default thresholds apply.
    const std::vector<AudioEvent> events = frameEvents.events_for(loudEverything(), 12.5, {});
    const std::vector<int> order = {
        BEAT, ENERGY_PEAK, SPECTRAL_CHANGE, HARMONIC_CHANGE, DYNAMICS_CHANGE, ONSET, SILENCE};
    ASSERT_EQ(typesOf(events), order);

    struct Expected {
        double intensity;
        std::map<std::string, double> metadata;
    };
    // The spectral change's intensity of 1.0 equals the sum of the three band changes here: 0.5 +
    // 0.3 + 0.2.
    const Expected expected[] = {
        {0.7, {{"beat_strength", 0.7}}},
        {0.8, {{"energy_level", 0.8}}},
        {1.0, {{"bass_change", 0.5}, {"mid_change", 0.3}, {"treble_change", 0.2}}},
        {0.25, {{"harmonic_ratio", 0.25}, {"harmonic_change", 0.25}}},
        {0.5, {{"dynamics", 0.5}, {"dynamics_change", 0.5}}},
        {0.3, {{"onset_strength", 0.3}}},
        {0.2, {}},
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const AudioEvent& e = events[i];
        EXPECT_NEAR(e.intensity, expected[i].intensity, 1e-12) << i;
        EXPECT_EQ(e.metadata.size(), expected[i].metadata.size()) << i;
        for (const auto& [key, value] : expected[i].metadata)
            EXPECT_NEAR(e.metadata.at(key), value, 1e-12) << key;
        EXPECT_EQ(e.timestamp, 12.5);
        EXPECT_EQ(e.features.energy, 0.8);
    }
}

// Each event reaches callback 0 and then callback 1 before the next event is raised.
TEST(SpecificEvents, EachGoesToEveryCallbackBeforeTheNext) {
    MP3Player player;
    Recorder recorder;
    recorder.attach(player, 0);
    recorder.attach(player, 1);
    player.current_position = 12.5;
    Access::checkEvents(player, loudEverything());
    const std::vector<int> order = {
        BEAT, ENERGY_PEAK, SPECTRAL_CHANGE, HARMONIC_CHANGE, DYNAMICS_CHANGE, ONSET, SILENCE};
    EXPECT_EQ(recorder.types(0), order);
    EXPECT_EQ(recorder.types(1), order);
    for (size_t i = 0; i < recorder.calls.size(); ++i) {
        // Even entries come from callback 0 and odd entries from callback 1.
        EXPECT_EQ(recorder.calls[i].first, static_cast<int>(i % 2));  // A, B, A, B, ...
        EXPECT_EQ(recorder.events[i].timestamp, 12.5);
    }
}

TEST(SpecificEvents, ChangesAreMeasuredAgainstThePreviousFrame) {
    FrameEvents frameEvents;
    AudioFeatures f;
    f.harmonic_ratio = 0.2;  // not above 0.2
    EXPECT_TRUE(frameEvents.events_for(f, 0.0, {}).empty());

    // The 0.2 stored by the frame above still counts even though it raised nothing: 0.45 - 0.2
    // gives 0.25.
    f.harmonic_ratio = 0.45;
    std::vector<AudioEvent> events = frameEvents.events_for(f, 0.0, {});
    ASSERT_EQ(typesOf(events), std::vector<int>{HARMONIC_CHANGE});
    EXPECT_NEAR(events.back().metadata.at("harmonic_change"), 0.25, 1e-12);

    f.harmonic_ratio = 0.0;
    events = frameEvents.events_for(f, 0.0, {});
    ASSERT_EQ(typesOf(events), std::vector<int>{HARMONIC_CHANGE});
    // The change is negative, 0 - 0.45, and the intensity is its size.
    EXPECT_NEAR(events.back().intensity, 0.45, 1e-12);
    EXPECT_NEAR(events.back().metadata.at("harmonic_change"), -0.45, 1e-12);
}

TEST(SpecificEvents, ThresholdsAreStrictAndConfigurable) {
    AnalysisParams params;
    params.energy_threshold = 0.5;
    params.dynamics_threshold = 0.1;
    FrameEvents frameEvents;
    AudioFeatures f;
    f.energy = 0.5;    // equal: no peak
    f.dynamics = 0.1;  // equal: no change
    f.onset_strength = 0.1;
    // Values equal to their thresholds raise nothing, and an onset strength of 0.1 raises nothing
    // under these params either.
    EXPECT_TRUE(frameEvents.events_for(f, 0.0, params).empty());
    f.energy = 0.51;
    // The dynamics change is 0.21 - 0.1 = 0.11, which is above the 0.1 threshold.
    f.dynamics = 0.21;
    EXPECT_EQ(typesOf(frameEvents.events_for(f, 0.0, params)),
              (std::vector<int>{ENERGY_PEAK, DYNAMICS_CHANGE}));
}

TEST(SpecificEvents, PreviousValuesAdvanceWithoutCallbacksAndAfterClearing) {
    MP3Player player;
    AudioFeatures f;
    f.harmonic_ratio = 0.6;
    // This frame stores 0.6, so the identical frame after it shows no change, and the recorder
    // stays empty.
    Access::checkEvents(player, f);  // nobody listening, the frame still counts
    Recorder recorder;
    recorder.attach(player, 0);
    Access::checkEvents(player, f);
    EXPECT_TRUE(recorder.events.empty());

    player.add_event_callback(nullptr);  // an empty callable is skipped
    // Afterwards the drop to 0.0 would be a change, but no callback is left to receive it.
    player.clear_all_callbacks();
    f.harmonic_ratio = 0.0;
    Access::checkEvents(player, f);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SpecificEvents, RealSilentFrameRaisesSilenceOnly) {
    MP3Player player;
    Access::setSampleRate(player, 44100);
    Recorder recorder;
    recorder.attach(player, 0);
    std::vector<float> quiet(1024, 0.0f);
    // A single nonzero sample in 1024 gives an RMS of 0.05 / sqrt(1024) = 0.05 / 32.
    quiet[7] = 0.05f;  // RMS 0.0016
    Access::processFrame(player, quiet);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back().type, SILENCE);
    // The silence intensity is one minus the frame's RMS.
    EXPECT_NEAR(recorder.events.back().intensity, 1.0 - 0.05 / 32.0, 1e-6);
    EXPECT_TRUE(recorder.events.back().metadata.empty());
    for (const AudioEvent& e : recorder.events) {
        EXPECT_NE(e.type, ENERGY_PEAK);
        EXPECT_NE(e.type, ONSET);
        EXPECT_NE(e.type, BEAT);
    }
    // The 1024-sample frame yields 512 spectrum values.
    EXPECT_EQ(player.get_current_features().spectrum.size(), 512u);
    EXPECT_TRUE(player.get_current_features().is_silence);
}

TEST(SpecificEvents, GettersReturnZerosBeforeTheFirstFrame) {
    MP3Player player;
    EXPECT_TRUE(player.get_current_features().spectrum.empty());
    EXPECT_EQ(player.get_current_frequency_bands().bass, 0.0);
    EXPECT_EQ(player.get_current_dynamics(), 0.0);
    EXPECT_EQ(player.get_current_harmonic_ratio(), 0.0);
}
