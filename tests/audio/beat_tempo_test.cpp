// SPDX-License-Identifier: GPL-3.0-or-later
// Beat detection and tempo: threshold arithmetic, spacing, clamps, and click tracks.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/energy_beat_detector.h"
#include "audio/frame_analyzer.h"

using AudioAnalysis::AnalysisParams;
using AudioAnalysis::BeatDetectionParams;
using AudioAnalysis::BeatSpacingTempo;
using AudioAnalysis::EnergyBeatDetector;

namespace {

// Feeds energies one `step` apart from position 0, returns which were beats.
std::vector<bool> feed(EnergyBeatDetector& detector, const std::vector<double>& energies,
                       const BeatDetectionParams& params = {}, double step = 1.0) {
    std::vector<bool> beats;
    double position = 0.0;
    for (double energy : energies) {
        beats.push_back(detector.detect(energy, position, params));
        position += step;
    }
    return beats;
}

// Mono click track: a 15 ms decaying 1.5 kHz burst per beat over faint noise.
std::vector<float> clickTrack(double bpm, double seconds, int rate) {
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    uint32_t noise = 12345;
    for (size_t i = 0; i < x.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        x[i] = 0.01f * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f);
    }
    const double period = 60.0 / bpm;
    for (double t = 0.25; t < seconds; t += period) {
        const size_t start = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < static_cast<size_t>(0.015 * rate) && start + i < x.size(); ++i) {
            const double age = static_cast<double>(i) / rate;
            x[start + i] +=
                static_cast<float>(0.8 * std::exp(-age / 0.004) * std::sin(2 * M_PI * 1500 * age));
        }
    }
    return x;
}

}  // namespace

TEST(BeatDetection, ThresholdCases) {
    struct Case {
        double threshold;
        std::vector<double> energies;
        std::vector<bool> beats;
    };
    const Case cases[] = {
        {0.3, {9, 9, 9, 9}, {false, false, false, false}},  // the first four never count
        {0.3, {0.1, 0.5, 1, 2, 0.1}, {false, false, false, false, false}},
        {0.3, {1, 1, 1, 1, 1.4}, {false, false, false, false, false}},
        {0.3, {1, 1, 1, 1, 1.41}, {false, false, false, false, true}},
        {0.4f, {1, 1, 1, 1, 1.55}, {false, false, false, false, false}},
        {0.4f, {1, 1, 1, 1, 1.56}, {false, false, false, false, true}},
        {0.0, std::vector<double>(12, 0.7), std::vector<bool>(12, false)},  // constant energy
    };
    for (const Case& c : cases) {
        EnergyBeatDetector detector;
        BeatDetectionParams params;
        params.threshold = c.threshold;
        EXPECT_EQ(feed(detector, c.energies, params), c.beats)
            << c.threshold << " " << c.energies.back();
    }
}

TEST(BeatDetection, BeatsAreAtLeastOneMaxBpmPeriodApart) {
    EnergyBeatDetector detector;
    BeatDetectionParams params;
    params.max_bpm = 200.0;  // 0.3 s
    feed(detector, {1, 1, 1, 1}, params, 0.0);
    EXPECT_TRUE(detector.detect(5.0, 1.0, params));
    EXPECT_FALSE(detector.detect(50.0, 1.1, params));  // the same kick, a frame later
    EXPECT_TRUE(detector.detect(500.0, 1.31, params));
    EXPECT_TRUE(detector.detect(5000.0, 0.05, params));  // looped back: the spacing starts again
    EXPECT_EQ(detector.beat_times(), (std::vector<double>{1.0, 1.31, 0.05}));
}

TEST(BeatDetection, KeepsTheLastTwentyEnergiesAndBeats) {
    EnergyBeatDetector detector;
    std::vector<double> energies;
    for (int i = 0; i < 30; ++i) energies.push_back(std::pow(2.0, i));
    feed(detector, energies);
    EXPECT_EQ(detector.energies().size(), 20u);
    EXPECT_EQ(detector.energies().front(), std::pow(2.0, 10));
    ASSERT_EQ(detector.beat_times().size(), 20u);
    EXPECT_EQ(detector.beat_times().back(), 29.0);
}

TEST(Tempo, MedianSpacingClampedAndSmoothed) {
    struct Case {
        std::vector<double> beats;
        double first, second;
    };
    const Case cases[] = {
        {{0, 0.5, 1.0, 1.5}, 24.0, 43.2},  // 120 BPM from zero
        {{0, 0.2, 0.4, 0.6}, 36.0, 64.8},  // 300 BPM clamps to 180
        {{0, 2, 4, 6}, 12.0, 21.6},        // 30 BPM clamps to 60
        {{0, 0, 0, 0}, 36.0, 64.8},        // zero spacing: infinite, clamps to 180
        {{3, 2, 1, 0}, 12.0, 21.6},        // negative across a loop-back: clamps to 60
        {{0, 0.5, 1.0}, 0.0, 0.0},         // too few beats: unchanged
    };
    for (const Case& c : cases) {
        BeatSpacingTempo tempo;
        EXPECT_NEAR(tempo.update(c.beats, {}), c.first, 1e-9) << c.beats[1];
        EXPECT_NEAR(tempo.update(c.beats, {}), c.second, 1e-9) << c.beats[1];
    }
}

TEST(Tempo, ClickTracksReadTheirTempoAfterTenSeconds) {
    constexpr int kRate = 44100;
    constexpr double kFrameStep = 0.012;  // position advance between analysed frames
    for (double bpm : {90.0, 120.0, 140.0}) {
        const std::vector<float> track = clickTrack(bpm, 10.5, kRate);
        AudioAnalysis::FrameAnalyzer analyzer;
        AnalysisParams params;
        params.beat_detection.threshold = 0.4f;
        params.beat_detection.max_bpm = 200.0;
        double tempo = 0.0;
        for (double position = 0.0; position < 10.0; position += kFrameStep) {
            const size_t start = static_cast<size_t>(position * kRate);
            tempo = analyzer
                        .analyze(track.data() + start, 1024, kRate, position, params,
                                 params.beat_detection)
                        .tempo;
        }
        EXPECT_NEAR(tempo, bpm, 0.03 * bpm) << bpm;
    }
}

TEST(BeatStrength, TwiceTheFrameEnergyUpToOne) {
    struct Case {
        double energy, strength;
    };
    for (Case c : {Case{0.0, 0.0}, {0.2, 0.4}, {0.5, 1.0}, {0.8, 1.0}}) {
        EXPECT_DOUBLE_EQ(AudioAnalysis::frame_beat_strength(c.energy), c.strength) << c.energy;
    }
}

TEST(BeatStrength, AnEnergyBeatCarriesItAndOtherFramesHaveNone) {
    AudioAnalysis::FrameAnalyzer analyzer;
    const AnalysisParams params;
    const std::vector<float> quiet(1024, 0.1f), loud(1024, 0.3f);
    for (int i = 0; i < 4; ++i) {
        const AudioAnalysis::AudioFeatures f =
            analyzer.analyze(quiet.data(), quiet.size(), 44100, i, params, params.beat_detection);
        EXPECT_FALSE(f.beat_detected);
        EXPECT_EQ(f.beat_strength, 0.0);
    }
    const AudioAnalysis::AudioFeatures beat =
        analyzer.analyze(loud.data(), loud.size(), 44100, 4.0, params, params.beat_detection);
    ASSERT_TRUE(beat.beat_detected);
    EXPECT_NEAR(beat.beat_strength, 0.6, 1e-6);
}

// The player keeps its beat parameters apart from AnalysisParams::beat_detection; the analyzer
// must follow the ones it is handed.
TEST(FrameAnalyzer, FollowsTheBeatParametersItIsGiven) {
    struct Case {
        double threshold, min_bpm;
        int beats;
        double tempo;
    };
    // A loud frame every fourth, 0.25 s apart: a beat a second from frame 7 on (the first five
    // frames make the average), 60 BPM raised to min_bpm; from the fourth beat on the estimate
    // moves a fifth of the way there each frame.
    for (Case c : {Case{0.3, 90.0, 5, 90.0 * (1.0 - std::pow(0.8, 5))}, {5.0, 90.0, 0, 0.0}}) {
        AudioAnalysis::FrameAnalyzer analyzer;
        const AnalysisParams params;  // its own beat parameters say 0.3 and 60 BPM
        BeatDetectionParams beats;
        beats.threshold = c.threshold;
        beats.min_bpm = c.min_bpm;
        const std::vector<float> quiet(1024, 0.1f), loud(1024, 0.3f);
        int found = 0;
        double tempo = 0.0;
        for (int i = 0; i < 24; ++i) {
            const std::vector<float>& frame = i % 4 == 3 ? loud : quiet;
            const AudioAnalysis::AudioFeatures f =
                analyzer.analyze(frame.data(), frame.size(), 44100, 0.25 * i, params, beats);
            found += f.beat_detected;
            tempo = f.tempo;
        }
        EXPECT_EQ(found, c.beats) << c.threshold;
        EXPECT_NEAR(tempo, c.tempo, 1e-9) << c.threshold;
    }
}
