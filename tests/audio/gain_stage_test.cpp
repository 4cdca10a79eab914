// SPDX-License-Identifier: GPL-3.0-or-later
// The gain before the analysis, fed frame by frame as the capture feeds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/gain_stage.h"

using namespace AudioAnalysis;

namespace {

constexpr size_t kFrameFloats = 1024;            // 512 stereo sample frames
constexpr double kFrameSeconds = 512 / 44100.0;  // one capture hop

double dbfs(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

// Feeds `seconds` of a 440 Hz sine whose RMS is `level_db` dBFS; returns the RMS and the
// largest sample of each analysed frame.
struct Fed {
    std::vector<double> rms, peak;
    double last_rms_db() const { return dbfs(rms.back()); }
};
Fed feed(GainStage& stage, double level_db, double seconds) {
    const float amplitude = static_cast<float>(std::pow(10.0, level_db / 20.0) * std::sqrt(2.0));
    Fed fed;
    std::vector<float> frame(kFrameFloats);
    static long sample = 0;
    for (double t = 0; t < seconds; t += kFrameSeconds) {
        for (size_t i = 0; i < kFrameFloats; i += 2, ++sample) {
            frame[i] = frame[i + 1] = amplitude * std::sin(2 * M_PI * 440.0 * sample / 44100.0);
        }
        const float* out = stage.apply(frame.data(), frame.size(), kFrameSeconds);
        double squares = 0, peak = 0;
        for (size_t i = 0; i < kFrameFloats; ++i) {
            squares += out[i] * out[i];
            peak = std::max(peak, static_cast<double>(std::fabs(out[i])));
        }
        fed.rms.push_back(std::sqrt(squares / kFrameFloats));
        fed.peak.push_back(peak);
    }
    return fed;
}

const GainSettings kAutomatic{GainMode::AUTOMATIC, 0.0};

}  // namespace

TEST(GainStage, OffPassesTheSamplesAndFixedScalesThemExactly) {
    std::vector<float> frame(kFrameFloats, 0.25f);
    GainStage stage;
    EXPECT_EQ(stage.apply(frame.data(), frame.size(), kFrameSeconds), frame.data());
    struct Case {
        double db, factor;
    };
    for (Case c : {Case{0.0, 1.0}, {6.0, 1.9952623}, {-20.0, 0.1}, {60.0, 1000.0}}) {
        stage.configure({GainMode::FIXED, c.db});
        const float* out = stage.apply(frame.data(), frame.size(), kFrameSeconds);
        EXPECT_NEAR(out[7], 0.25 * c.factor, 1e-5 * c.factor) << c.db;
        EXPECT_DOUBLE_EQ(stage.gain_db(), c.db);
        EXPECT_DOUBLE_EQ(stage.input_level(), 0.25);
    }
}

// A quiet source comes up to the target within 2 s, whatever its level above the floor, and
// a loud one comes down to it.
TEST(GainStage, AutomaticGainBringsEveryLevelToTheTargetWithinTwoSeconds) {
    for (double level : {-55.0, -45.0, -30.0, -15.0, -6.0}) {
        GainStage stage;
        stage.configure(kAutomatic);
        const Fed fed = feed(stage, level, 2.0);
        EXPECT_NEAR(fed.last_rms_db(), GainStage::TARGET_DB, 1.0) << level;
        EXPECT_NEAR(stage.gain_db(), GainStage::TARGET_DB - level, 1.0) << level;
        EXPECT_NEAR(dbfs(stage.input_level()), level, 0.1) << level;
    }
}

TEST(GainStage, ALouderInputIsTurnedDownWithinAFifthOfASecondAndNeverClips) {
    GainStage stage;
    stage.configure(kAutomatic);
    feed(stage, -50.0, 3.0);  // gain near +35 dB
    const Fed louder = feed(stage, -3.0, 0.2);
    EXPECT_LE(*std::max_element(louder.peak.begin(), louder.peak.end()), 1.0);
    EXPECT_NEAR(louder.last_rms_db(), GainStage::TARGET_DB, 1.0);
}

// Noise under the floor is never lifted: it stays under the silence line (RMS 0.01), at the
// start and right after loud music had raised the gain.
TEST(GainStage, NoiseUnderTheFloorStaysSilence) {
    GainStage stage;
    stage.configure(kAutomatic);
    for (double rms : feed(stage, -70.0, 3.0).rms) ASSERT_LT(rms, 0.01);
    feed(stage, -50.0, 3.0);
    ASSERT_GT(stage.gain_db(), 30.0);
    for (double rms : feed(stage, -70.0, 3.0).rms) ASSERT_LT(rms, 0.01);
    // The gain is kept for when the music comes back.
    EXPECT_NEAR(feed(stage, -50.0, kFrameSeconds).last_rms_db(), GainStage::TARGET_DB, 3.0);
}

// Beats half a second apart, 12 dB above the sound between them: the gain must not rise in the
// gaps and flatten the beats the detector looks for, so the sound between two beats reads at
// one level.
TEST(GainStage, BeatsKeepTheirContrast) {
    GainStage stage;
    stage.configure(kAutomatic);
    Fed beat, gap;
    for (int i = 0; i < 12; ++i) {
        beat = feed(stage, -35.0, 0.1);
        gap = feed(stage, -47.0, 0.4);
    }
    EXPECT_LT(dbfs(gap.rms.back()) - dbfs(gap.rms.front()), 2.0);
    EXPECT_GT(dbfs(beat.rms.back()) - dbfs(gap.rms.back()), 10.0);
}
