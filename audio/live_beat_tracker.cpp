// SPDX-License-Identifier: GPL-3.0-or-later
// The causal beat tracker: the beat map over a sliding window, and the predictor its beats feed.

#include "audio/live_beat_tracker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "audio/energy_beat_detector.h"
#include "audio/mono_mix.h"

namespace AudioAnalysis {

namespace {

constexpr double kTrackedSeconds = 8.0;  // the beats are found over this much of the newest sound
constexpr double kRemapSeconds = 0.1;    // and found again this often
constexpr double kLevelSeconds = 2.0;    // hop levels kept for the beats' strengths
constexpr size_t kHoldingMaps = 3;       // maps that must hold a beat before it is found
constexpr double kSameBeat = 0.025;      // seconds: the same beat in two maps
constexpr size_t kUnsettledBeats = 2;    // the chain's newest beats, which may yet move
constexpr double kBentShare = 0.1;       // a spacing that strays this share is bent
// A prediction left behind locks again on the beats found over this many seconds before.
constexpr double kRelockReach = 6.0;
// A predicted beat is heard at once when the kick and snare bands rise this share of their
// median rise on the chain's beats, within this many envelope values of it.
constexpr double kHitShare = 0.5;
constexpr long kHitReach = 2;
// How long after a beat it is found: the next map once the envelope holds its hit.
constexpr double kFoundWithin = kRemapSeconds + 0.05;

}  // namespace

LiveBeatTracker::LiveBeatTracker(int sample_rate, size_t hop_frames)
    : sample_rate_(std::max(sample_rate, 1)),
      hop_frames_(std::max<size_t>(hop_frames, 1)),
      mono_(hop_frames_, 0.0f),
      hop_levels_(static_cast<size_t>(kLevelSeconds * sample_rate_ / hop_frames_) + 1, 0.0f) {
    predictor_.set_detection_delay(kFoundWithin);
    restart(0.0);
}

void LiveBeatTracker::restart(double stream_seconds) {
    envelope_ = std::make_unique<OnsetEnvelope>(sample_rate_, 1);
    forgotten_ = 0;
    next_map_ = stream_seconds + kRemapSeconds;
    last_fed_ = -1e300;
    tempo_ = 0.0;
    recent_maps_.clear();
    std::fill(hop_levels_.begin(), hop_levels_.end(), 0.0f);
    hops_ = 0;
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    origin_ = stream_seconds;
    beat_strength_ = 0.0;
    predictor_.reset();
}

double LiveBeatTracker::analysed_until() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return origin_ + static_cast<double>(hops_ * hop_frames_) / sample_rate_;
}

void LiveBeatTracker::process(const float* interleaved, size_t frames, size_t channels) {
    if (channels == 0) return;
    // The newest hop, mixed to mono; a shorter frame leaves silence in front.
    const size_t have = std::min(frames, hop_frames_);
    const float* newest = interleaved + (frames - have) * channels;
    std::fill(mono_.begin(), mono_.end() - static_cast<long>(have), 0.0f);
    mix_to_mono(newest, have, channels, mono_.data() + hop_frames_ - have);
    double power = 0.0;
    for (float v : mono_) power += static_cast<double>(v) * v;
    hop_levels_[hops_ % hop_levels_.size()] = static_cast<float>(std::sqrt(power / hop_frames_));
    envelope_->add(mono_.data(), hop_frames_);
    double heard;
    {
        std::lock_guard<std::mutex> lock(predictor_mutex_);
        ++hops_;
        heard = origin_ + static_cast<double>(hops_ * hop_frames_) / sample_rate_;
    }
    if (heard < next_map_) return;
    next_map_ = heard + kRemapSeconds;
    follow_map();
}

namespace {

// The strongest value of `rises` within kHitReach of `index` (which may lie outside) and
// where it is.
std::pair<double, size_t> strongestNear(const std::vector<float>& rises, long index) {
    std::pair<double, size_t> best{0.0, 0};
    bool any = false;
    for (long i = index - kHitReach; i <= index + kHitReach; ++i) {
        if (i < 0 || i >= static_cast<long>(rises.size())) continue;
        const double rise = rises[static_cast<size_t>(i)];
        if (!any || rise > best.first) best = {rise, static_cast<size_t>(i)};
        any = true;
    }
    return best;
}

}  // namespace

// The beats over the newest seconds. The chain's end still changes as more is heard: a beat
// counts as found once the last few maps have all held it and, among the newest, when it
// keeps the chain's spacing. A predicted beat with a kick or snare under it is found as soon
// as the envelope holds the hit. What was found since the last beat fed goes to the predictor.
void LiveBeatTracker::follow_map() {
    const size_t keep = static_cast<size_t>(kTrackedSeconds * envelope_->frame_rate());
    if (envelope_->onsets().size() > keep) {
        const size_t drop = envelope_->onsets().size() - keep;
        envelope_->forget_oldest(drop);
        forgotten_ += drop;
    }
    static const std::atomic<bool> never{false};
    const BeatMapResult map = track_beats(*envelope_, never);
    const double rate = envelope_->frame_rate();
    const double start = origin_ + static_cast<double>(forgotten_) / rate;
    std::vector<double> times;
    for (const MapBeat& beat : map.beats) times.push_back(start + beat.time);

    const auto heldBefore = [&](double time) {
        return std::all_of(recent_maps_.begin(), recent_maps_.end(),
                           [&](const std::vector<double>& earlier) {
                               return std::any_of(earlier.begin(), earlier.end(), [&](double t) {
                                   return std::fabs(t - time) <= kSameBeat;
                               });
                           });
    };
    const double spacing = map.tempo > 0.0 ? 60.0 / map.tempo : 0.0;
    std::vector<double> found;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!heldBefore(times[i])) break;
        const bool newest = i > 0 && i + kUnsettledBeats >= times.size();
        if (newest && std::fabs(times[i] - times[i - 1] - spacing) > kBentShare * spacing) break;
        found.push_back(times[i]);
    }
    recent_maps_.push_back(times);
    if (recent_maps_.size() > kHoldingMaps) recent_maps_.pop_front();
    if (map.tempo <= 0.0 || recent_maps_.size() < kHoldingMaps) return;
    tempo_ = map.tempo;

    const std::vector<float>& drums = envelope_->low_mid_onsets();
    const auto indexOf = [&](double time) { return std::lround((time - start) * rate); };
    std::vector<double> onBeats;
    for (double time : times) onBeats.push_back(strongestNear(drums, indexOf(time)).first);
    const double halfBeat = 0.5 * spacing;
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    std::vector<double> candidates = found;
    if (!onBeats.empty()) {
        std::nth_element(onBeats.begin(), onBeats.begin() + onBeats.size() / 2, onBeats.end());
        const double hit = kHitShare * onBeats[onBeats.size() / 2];
        const double held = start + static_cast<double>(static_cast<long>(drums.size()) - 1 -
                                                        kHitReach) / rate;
        for (double predicted : predictor_.beats_between(last_fed_ + halfBeat, held)) {
            const auto [rise, at] = strongestNear(drums, indexOf(predicted));
            if (hit > 0.0 && rise >= hit) candidates.push_back(start + static_cast<double>(at) / rate);
        }
        std::sort(candidates.begin(), candidates.end());
    }
    for (double time : candidates) {
        if (time <= last_fed_ + halfBeat) continue;
        if (predictor_.locked() && !predictor_.fits(time)) {
            // The music left the prediction: the beats found over the last seconds may
            // already keep the new pace, and then the prediction locks on them at once.
            predictor_.unlock();
            for (double earlier : found) {
                if (earlier >= time - kRelockReach && earlier < time) predictor_.detect(earlier);
            }
        }
        predictor_.detect(time);
        last_fed_ = time;
        beat_strength_ = frame_beat_strength(level_near(time));
    }
}

// The loudest hop within a hop or two of `stream_seconds`, while it is still kept.
double LiveBeatTracker::level_near(double stream_seconds) const {
    const long centre = std::lround((stream_seconds - origin_) * sample_rate_ / hop_frames_);
    double loudest = 0.0;
    for (long h = centre - 1; h <= centre + 2; ++h) {
        if (h < 0 || h >= static_cast<long>(hops_) ||
            hops_ - static_cast<size_t>(h) > hop_levels_.size()) {
            continue;
        }
        loudest = std::max<double>(loudest, hop_levels_[static_cast<size_t>(h) % hop_levels_.size()]);
    }
    return loudest;
}

std::vector<double> LiveBeatTracker::take_due(double heard) {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return predictor_.due(heard);
}

double LiveBeatTracker::beat_strength() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return beat_strength_;
}

bool LiveBeatTracker::predicting() const {
    std::lock_guard<std::mutex> lock(predictor_mutex_);
    return predictor_.locked();
}

}  // namespace AudioAnalysis
