// SPDX-License-Identifier: GPL-3.0-or-later
// The beat predictor: lock on steady detections, fire predictions on time, correct them with
// each detection, fall back to reacting when the music leaves the prediction.

#include "audio/beat_predictor.h"

#include <algorithm>
#include <cmath>

namespace AudioAnalysis {

namespace {

constexpr double kLockSeconds = 4.0;  // steady beats this long before predicting
constexpr size_t kLockBeats = 5;      // and at least this many
constexpr double kSteadyShare = 0.1;  // an interval this close to the others' median is steady
// A detection this close to its predicted beat corrects the prediction; farther, the tempo or
// the phase has changed.
constexpr double kMatchWindow = 0.06;  // seconds
// Predicted beats fired past the last confirmed one before the prediction gives up (a break).
constexpr int64_t kPhantomBeats = 2;
constexpr size_t kFitBeats = 24;
constexpr size_t kResumeBeats = 2;  // detections on the grid a break left that lock it again  // the newest matched detections the line is fitted to
// A prediction that falls due this long before it is asked for (a stall) is skipped, not late.
constexpr double kStale = 0.1;        // seconds
constexpr double kShortestGap = 0.2;  // seconds: two beats closer than this are one (300 BPM)

double medianInterval(const std::deque<double>& times) {
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

}  // namespace

void BeatPredictor::reset() {
    const double delay = detection_delay_;
    *this = BeatPredictor();
    detection_delay_ = delay;
}

bool BeatPredictor::fits(double time) const {
    if (!locked_) return false;
    const int64_t beat = std::llround((time - anchor_) / period_);
    return std::fabs(time - (anchor_ + beat * period_)) <= kMatchWindow;
}

void BeatPredictor::detect(double time) {
    if (locked_) {
        const int64_t beat = std::llround((time - anchor_) / period_);
        if (fits(time)) {
            matched_.emplace_back(beat, time);
            if (matched_.size() > kFitBeats) matched_.pop_front();
            refit();
            confirmed_ = std::max(confirmed_, beat);
            return;
        }
        unlock();
    }
    if (!pending_.empty() && time - pending_.back() < kShortestGap) return;
    if (!steady_.empty() && time - steady_.back() < kShortestGap) return;
    if (paused_ && resume(time)) return;
    // A new interval unlike the steady ones starts the count again from its first beat.
    if (steady_.size() >= 2) {
        const double median = medianInterval(steady_);
        if (std::fabs(time - steady_.back() - median) > kSteadyShare * median) {
            const double previous = steady_.back();
            steady_.clear();
            steady_.push_back(previous);
        }
    }
    steady_.push_back(time);
    pending_.push_back(time);
    try_lock();
}

bool BeatPredictor::try_lock() {
    if (steady_.size() < kLockBeats || steady_.back() - steady_.front() < kLockSeconds) {
        return false;
    }
    const double median = medianInterval(steady_);
    for (size_t i = 1; i < steady_.size(); ++i) {
        if (std::fabs(steady_[i] - steady_[i - 1] - median) > kSteadyShare * median) return false;
    }
    matched_.clear();
    const size_t first = steady_.size() > kFitBeats ? steady_.size() - kFitBeats : 0;
    for (size_t i = first; i < steady_.size(); ++i) {
        matched_.emplace_back(static_cast<int64_t>(i), steady_[i]);
    }
    period_ = median;
    anchor_ = steady_.front();
    refit();
    confirmed_ = static_cast<int64_t>(steady_.size()) - 1;
    locked_ = true;
    // The detections not yet heard are the predicted beats now.
    pending_.clear();
    steady_.clear();
    return true;
}

// Music that comes back from a break on the beat it left keeps its tempo: the detections
// that fall on the old grid lock it again, with the fit it had.
bool BeatPredictor::resume(double time) {
    const int64_t beat = std::llround((time - anchor_) / period_);
    if (std::fabs(time - (anchor_ + beat * period_)) > kMatchWindow) {
        paused_ = false;
        resumed_.clear();
        return false;
    }
    resumed_.emplace_back(beat, time);
    if (resumed_.size() < kResumeBeats) return false;
    for (const auto& match : resumed_) matched_.push_back(match);
    while (matched_.size() > kFitBeats) matched_.pop_front();
    refit();
    confirmed_ = beat;
    locked_ = true;
    paused_ = false;
    resumed_.clear();
    steady_.clear();
    pending_.clear();
    return true;
}

void BeatPredictor::break_off() {
    locked_ = false;
    paused_ = true;
    resumed_.clear();
    steady_.clear();
    pending_.clear();
}

void BeatPredictor::unlock() {
    paused_ = false;
    resumed_.clear();
    locked_ = false;
    matched_.clear();
    steady_.clear();
    pending_.clear();
}

// Least squares of detection time on beat number: the jitter of single detections averages out.
void BeatPredictor::refit() {
    const double count = static_cast<double>(matched_.size());
    double meanBeat = 0.0, meanTime = 0.0;
    for (const auto& [beat, time] : matched_) {
        meanBeat += static_cast<double>(beat) / count;
        meanTime += time / count;
    }
    double covariance = 0.0, variance = 0.0;
    for (const auto& [beat, time] : matched_) {
        covariance += (static_cast<double>(beat) - meanBeat) * (time - meanTime);
        variance += (static_cast<double>(beat) - meanBeat) * (static_cast<double>(beat) - meanBeat);
    }
    if (variance > 0.0 && covariance > 0.0) period_ = covariance / variance;
    anchor_ = meanTime - period_ * meanBeat;
}

void BeatPredictor::fire(double time, std::vector<double>& out) {
    if (time - last_fired_ >= kShortestGap) out.push_back(time);
    last_fired_ = std::max(last_fired_, time);
}

std::vector<double> BeatPredictor::due(double heard) {
    std::vector<double> out;
    // A detection found too late to be fired on time is not fired late.
    while (!pending_.empty() && pending_.front() <= heard) {
        if (pending_.front() >= heard - kStale) fire(pending_.front(), out);
        pending_.pop_front();
    }
    if (!locked_) return out;
    // The first beat more than half a period after the last one fired: a refit that moves the
    // line a little neither repeats a beat nor skips one.
    int64_t beat =
        static_cast<int64_t>(std::floor((last_fired_ + 0.5 * period_ - anchor_) / period_)) + 1;
    beat = std::max(beat, static_cast<int64_t>(std::ceil((heard - kStale - anchor_) / period_)));
    // Beats past the last confirmed one that a detection should have confirmed by now.
    const auto unconfirmed = [&](int64_t upTo) {
        const int64_t due = static_cast<int64_t>(
            std::floor((heard - detection_delay_ - anchor_) / period_ + 1e-9));
        return std::min(upTo, due) - confirmed_;
    };
    for (; anchor_ + beat * period_ <= heard; ++beat) {
        if (unconfirmed(beat) > kPhantomBeats) {
            break_off();
            break;
        }
        fire(anchor_ + beat * period_, out);
    }
    return out;
}

std::vector<double> BeatPredictor::beats_between(double from, double to) const {
    std::vector<double> beats;
    if (!locked_ && !paused_) return beats;
    for (int64_t beat = static_cast<int64_t>(std::ceil((from - anchor_) / period_));
         anchor_ + beat * period_ <= to; ++beat) {
        beats.push_back(anchor_ + beat * period_);
    }
    return beats;
}

}  // namespace AudioAnalysis
