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

// Detections reach the predictor `latency` after their beats; `delay` is what it is told of it.
Playback simulate(const std::vector<double>& detections, double until,
                  double latency = kLatency, double delay = 0.0) {
    BeatPredictor predictor;
    predictor.set_detection_delay(delay);
    Playback run;
    size_t next = 0;
    bool wasLocked = false;
    for (double clock = 0.0; clock < until; clock += kStep) {
        while (next < detections.size() && detections[next] + latency <= clock) {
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

// Music back from a break on the grid it left is predicted again from its second beat; back
// off that grid it has a new phase, locked after the usual steady seconds.
TEST(BeatPredictor, MusicBackOnItsGridAfterABreakLocksAtItsSecondBeat) {
    for (double back : {12.0, 12.25}) {
        SCOPED_TRACE(back);
        std::vector<double> truth = beatsEvery(0.5, 0.0, 8.0);
        for (double t : beatsEvery(0.5, back, 20.0)) truth.push_back(t);
        const Playback run = simulate(truth, 20.0);
        ASSERT_EQ(run.lockedAt.size(), 2u);
        if (back == 12.0) {
            EXPECT_NEAR(run.lockedAt[1], back + 0.5 + kLatency, 2 * kStep);
        } else {
            EXPECT_GT(run.lockedAt[1], back + 4.0);
        }
        for (const Fired& f : heardBetween(run, run.lockedAt[1] + 0.1, 20.0)) {
            EXPECT_LT(f.heard - f.beat, kStep + 1e-9) << f.beat;
        }
        expectNoDoubles(run);
    }
}

// A tracker sure of a beat only well after it (here more than two beats later) keeps the
// prediction once the predictor knows that delay, and still stops in a break, a few beats past
// the last one that could have been confirmed. Unaware of the delay, it keeps losing the lock.
TEST(BeatPredictor, LateDetectionsKeepTheLockWhenTheirDelayIsKnown) {
    constexpr double kPeriod = 0.3, kLate = 0.65;
    std::vector<double> truth = beatsEvery(kPeriod, 0.0, 12.0);
    const double last = truth.back();
    for (double t : beatsEvery(kPeriod, 18.0, 20.0)) truth.push_back(t);
    const Playback aware = simulate(truth, 20.0, kLate, kLate + kStep);
    ASSERT_GE(aware.lockedAt.size(), 1u);
    EXPECT_LT(aware.lockedAt[0], 6.0);
    for (double t : truth) {
        if (t < aware.lockedAt[0] + 0.1 || t > last) continue;
        const auto hit = std::find_if(aware.fired.begin(), aware.fired.end(),
                                      [t](const Fired& f) { return std::fabs(f.beat - t) < 1e-3; });
        ASSERT_NE(hit, aware.fired.end()) << "beat at " << t << " s";
        EXPECT_LT(hit->heard - hit->beat, kStep + 1e-9) << t;
    }
    const size_t phantoms = heardBetween(aware, last + 0.1, 18.0).size();
    EXPECT_GE(phantoms, 2u);
    EXPECT_LE(phantoms, 2u + static_cast<size_t>(std::ceil((kLate + kStep) / kPeriod)));
    expectNoDoubles(aware);

    const Playback unaware = simulate(truth, 20.0, kLate, 0.0);
    EXPECT_GT(unaware.lockedAt.size(), 2u);
}
