// SPDX-License-Identifier: GPL-3.0-or-later
// The beat predictor as a function of detections: a clock steps on in 5 ms, each detection
// reaches the predictor a tracker's latency after its beat, and what is due is taken at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "audio/beat_predictor.h"

using AudioAnalysis::BeatPredictor;

namespace {

constexpr double kStep = 0.005;     // seconds between asks, as the playback thread's pass
constexpr double kLatency = 0.035;  // seconds from a beat to its detection

struct Fired {
    double beat;   // the stream time the beat stands for
    double heard;  // when it was handed out
};

struct Playback {
    std::vector<Fired> fired;
    std::vector<double> lockedAt;  // clock times at which the predictor locked
};

Playback simulate(const std::vector<double>& detections, double until) {
    BeatPredictor predictor;
    Playback run;
    size_t next = 0;
    bool wasLocked = false;
    for (double clock = 0.0; clock < until; clock += kStep) {
        while (next < detections.size() && detections[next] + kLatency <= clock) {
            predictor.detect(detections[next++]);
        }
        for (double beat : predictor.due(clock)) run.fired.push_back({beat, clock});
        if (predictor.locked() && !wasLocked) run.lockedAt.push_back(clock);
        wasLocked = predictor.locked();
    }
    return run;
}

std::vector<double> beatsEvery(double period, double from, double to) {
    std::vector<double> beats;
    for (double t = from; t < to - 1e-9; t += period) beats.push_back(t);
    return beats;
}

// The fired beats heard within [from, to).
std::vector<Fired> heardBetween(const Playback& run, double from, double to) {
    std::vector<Fired> within;
    for (const Fired& f : run.fired) {
        if (f.heard >= from && f.heard < to) within.push_back(f);
    }
    return within;
}

void expectNoDoubles(const Playback& run) {
    for (size_t i = 1; i < run.fired.size(); ++i) {
        EXPECT_GT(run.fired[i].beat - run.fired[i - 1].beat, 0.2) << "at " << run.fired[i].beat;
    }
}

}  // namespace

TEST(BeatPredictor, SteadyBeatsAreFiredWhenHeardOnceLocked) {
    const std::vector<double> truth = beatsEvery(0.5, 0.25, 12.0);
    const Playback run = simulate(truth, 12.0);
    ASSERT_EQ(run.lockedAt.size(), 1u);
    EXPECT_GT(run.lockedAt[0], 4.0);
    EXPECT_LT(run.lockedAt[0], 5.0);
    // Before the lock each beat comes with its detection, after it on its own time.
    for (const Fired& f : heardBetween(run, 0.0, run.lockedAt[0])) {
        EXPECT_NEAR(f.heard - f.beat, kLatency, kStep) << f.beat;
    }
    const std::vector<Fired> locked = heardBetween(run, run.lockedAt[0] + 0.1, 12.0);
    ASSERT_EQ(locked.size(), 15u);
    for (const Fired& f : locked) {
        EXPECT_GE(f.heard, f.beat);
        EXPECT_LT(f.heard - f.beat, kStep + 1e-9) << f.beat;
        const double nearest = std::round((f.beat - 0.25) / 0.5) * 0.5 + 0.25;
        EXPECT_NEAR(f.beat, nearest, 1e-6);
    }
    EXPECT_EQ(run.fired.size(), truth.size());
    expectNoDoubles(run);
}

TEST(BeatPredictor, ATempoChangeFallsBackToReactingThenLocksAgain) {
    std::vector<double> truth = beatsEvery(0.5, 0.0, 8.0);
    for (double t : beatsEvery(0.4, 8.0, 20.0)) truth.push_back(t);
    const Playback run = simulate(truth, 20.0);
    ASSERT_EQ(run.lockedAt.size(), 2u);
    EXPECT_LT(run.lockedAt[1], 8.0 + 4.0 + 0.4 + 0.5);
    // While reacting after the change, the new tempo's beats as detected, none lost.
    for (const Fired& f : heardBetween(run, 8.1, run.lockedAt[1])) {
        EXPECT_NEAR(f.heard - f.beat, kLatency, kStep) << f.beat;
    }
    for (double t : truth) {
        if (t < 5.0 || t > 19.5) continue;
        const auto hit = std::find_if(run.fired.begin(), run.fired.end(),
                                      [t](const Fired& f) { return std::fabs(f.beat - t) < 0.02; });
        EXPECT_NE(hit, run.fired.end()) << "beat at " << t << " s";
    }
    for (const Fired& f : heardBetween(run, run.lockedAt[1] + 0.1, 20.0)) {
        EXPECT_LT(f.heard - f.beat, kStep + 1e-9) << f.beat;
    }
    expectNoDoubles(run);
}

TEST(BeatPredictor, ABreakGetsAtMostTwoPhantomBeats) {
    std::vector<double> truth = beatsEvery(0.5, 0.0, 8.0);  // last beat at 7.5 s
    for (double t : beatsEvery(0.5, 12.0, 20.0)) truth.push_back(t);
    const Playback run = simulate(truth, 20.0);
    EXPECT_EQ(heardBetween(run, 7.6, 12.0).size(), 2u);
    EXPECT_EQ(run.lockedAt.size(), 2u);
    expectNoDoubles(run);
}

TEST(BeatPredictor, JitteredDetectionsGiveSteadierPredictions) {
    std::mt19937 draw(3);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    const std::vector<double> truth = beatsEvery(60.0 / 128.0, 0.1, 20.0);
    std::vector<double> detections;
    for (double t : truth) detections.push_back(t + jitter(draw));
    const Playback run = simulate(detections, 20.0);
    ASSERT_FALSE(run.lockedAt.empty());
    const auto rmsError = [&](const std::vector<double>& times) {
        double sum = 0.0;
        for (double t : times) {
            const double nearest = *std::min_element(
                truth.begin(), truth.end(),
                [t](double a, double b) { return std::fabs(a - t) < std::fabs(b - t); });
            sum += (t - nearest) * (t - nearest);
        }
        return std::sqrt(sum / times.size());
    };
    std::vector<double> predicted, detected;
    for (const Fired& f : heardBetween(run, 8.0, 19.0)) predicted.push_back(f.beat);
    for (double d : detections) {
        if (d >= 8.0 && d < 19.0) detected.push_back(d);
    }
    ASSERT_GE(predicted.size(), detected.size() - 1);
    EXPECT_LT(rmsError(predicted), 0.6 * rmsError(detected));
    expectNoDoubles(run);
}

TEST(BeatPredictor, AStalledAskSkipsThePassedBeatsInsteadOfFiringThemLate) {
    BeatPredictor predictor;
    for (double t : beatsEvery(0.5, 0.0, 7.0)) predictor.detect(t);
    ASSERT_TRUE(predictor.locked());
    EXPECT_EQ(predictor.due(5.6).size(), 1u);  // the beat at 5.5 s, still fresh
    EXPECT_TRUE(predictor.due(6.9).empty());   // 6.0 and 6.5 s passed unheard
    EXPECT_EQ(predictor.due(7.0), std::vector<double>({7.0}));
}

// The tracker moves its beats by half a beat, or adds one on each half-beat, while the
// prediction is locked: the prediction follows at once, on time, with no beat fired twice.
TEST(BeatPredictor, AShiftedOrDoubledGridKeepsTheLock) {
    for (bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        BeatPredictor predictor;
        std::vector<double> detections = beatsEvery(0.5, 0.0, 8.0);
        for (double t : beatsEvery(doubled ? 0.25 : 0.5, 8.25, 14.0)) detections.push_back(t);
        std::vector<Fired> fired;
        size_t next = 0;
        bool changed = false;
        for (double clock = 0.0; clock < 14.0; clock += kStep) {
            while (next < detections.size() && detections[next] + kLatency <= clock) {
                if (detections[next] > 8.0 && !changed) {
                    doubled ? predictor.double_pace(0.25) : predictor.shift(0.25);
                    changed = true;
                }
                predictor.detect(detections[next++]);
            }
            for (double beat : predictor.due(clock)) fired.push_back({beat, clock});
            if (clock > 6.0) {
                EXPECT_TRUE(predictor.locked()) << clock;
            }
        }
        std::vector<double> after;
        for (const Fired& f : fired) {
            if (f.heard > 8.5) {
                EXPECT_LT(f.heard - f.beat, kStep + 1e-9) << f.beat;
                after.push_back(f.beat);
            }
        }
        ASSERT_FALSE(after.empty());
        for (size_t i = 1; i < after.size(); ++i) {
            EXPECT_NEAR(after[i] - after[i - 1], doubled ? 0.25 : 0.5, 1e-3) << after[i];
        }
        // On the new grid: 8.25 s plus whole periods.
        EXPECT_NEAR(std::remainder(after.front() - 8.25, doubled ? 0.25 : 0.5), 0.0, 1e-3);
        for (size_t i = 1; i < fired.size(); ++i) {
            EXPECT_GT(fired[i].beat - fired[i - 1].beat, 0.2) << "at " << fired[i].beat;
        }
    }
}
