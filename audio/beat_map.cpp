// SPDX-License-Identifier: GPL-3.0-or-later
// The beat map's analysis: the onset envelope (aubio's FFT) and the beat tracking over it.

#include "audio/beat_map.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "audio/mono_mix.h"

namespace AudioAnalysis {

namespace {

constexpr double kEnvelopeRate = 100.0;   // envelope values per second, about
constexpr double kWindowSeconds = 0.023;  // shortest spectrum window; a power of two above it
constexpr int kBands = 36;                // log-spaced bands from kLowestHz up
constexpr double kLowestHz = 30.0;
constexpr double kHighestHz = 16000.0;
constexpr double kLowTopHz = 300.0;      // kick bodies (and a snare's tone) lie below
constexpr double kLowMidTopHz = 5000.0;  // kick and snare bodies lie below; hats above
// Band energies count from 83 dB below the loudest band so far, so a quiet copy of a track
// gives the same envelope as a loud one; the least floor keeps the log finite before anything
// is heard.
constexpr float kFloorBelowLoudest = 5e-9f;
constexpr float kLeastFloor = 1e-30f;

// Tempo search: an autocorrelation weighted towards a usual pace, as a listener would tap.
constexpr double kSlowestBpm = 40.0;
constexpr double kFastestBpm = 240.0;
constexpr double kUsualBpm = 120.0;
constexpr double kPreferenceOctaves = 1.0;  // width of the weighting, in octaves
constexpr double kMinimumPulse = 0.02;      // autocorrelation share below which there is none
// A lag scores with its multiples: a groove's beat recurs at every bar line, while a lag of
// three eighths (or a half beat) matches only some of the hits at its multiples.
constexpr size_t kTempoHarmonics = 4;
constexpr double kKicksRecur = 0.45;     // kicks' correlation at 2/3 of the period, share of all
constexpr double kThreeTwoMargin = 4.0;  // ... against theirs at the period
constexpr double kLocalWindowSeconds = 8.0;
constexpr double kLocalStepSeconds = 1.0;
constexpr double kLocalReach = 1.25;  // a local period stays within this ratio of the global one
constexpr double kTightness = 100.0;  // cost of a beat spacing that strays from the period
// A hop is silent below -80 dBFS mean square (or far below the track's mean). A beat with only
// silent hops around it is not heard, so a copy of a track that is silent throughout has no
// beats, and then no tempo, though its envelope is the loud copy's.
constexpr double kSilentPower = 1e-8;
constexpr double kSilentBelowTrack = 1e-5;   // ... or 50 dB below the track's mean
constexpr size_t kHeardReach = 10;           // envelope values either side where a beat is heard
constexpr int kStrengthReach = 3;            // envelope values either side of a beat
constexpr long kPhaseReach = 2;              // envelope values either side of a beat's drums
constexpr double kPhaseMargin = 1.1;         // how much stronger the off-beats' drums must be
constexpr double kKickEveryHalfBeat = 0.4;   // low onsets between beats against those on them
constexpr double kFastestTappedBpm = 200.0;  // no doubled pace above this
constexpr double kHalfTimeAboveBpm = 125.0;  // a faster pace with drums every other beat is halved
constexpr double kDrumsOffHalf = 0.4;      // drums on the weaker half of the beats against the rest
constexpr double kDrumsOnFastBeats = 0.3;  // share of a doubled chain's beats that may lack drums
constexpr double kDrumsOnEveryBeat = 0.35;  // ... against the strong drums on the chain's beats
constexpr double kEvenAccent = 0.4;  // power of the quieter half of the beats against the louder
constexpr double kDrumBody = 0.8;    // low and mid rise against the rise over all bands, at least
constexpr size_t kBentEnd = 4;       // last beats that may be set straight
constexpr size_t kSteadyBefore = 8;  // beats before those whose spacing they keep
constexpr double kSteadySpacing = 0.1;       // share a spacing may stray from theirs
constexpr int kTempoNeighbours = 4;          // beats either side for the local tempo
constexpr double kCeilingRankSeconds = 2.0;  // one strong onset in this many seconds at least
constexpr double kOnsetCeiling = 2.0;        // no onset counts above this many times those
constexpr double kLeastOnset = 0.1;  // strong onsets below (a mean rise of 1 dB a band): no beats

}  // namespace

struct OnsetEnvelope::Transform {
    aubio_fft_t* fft = nullptr;
    fvec_t* input = nullptr;
    fvec_t* spectrum = nullptr;  // aubio's packed layout: reals, then imaginaries reversed
    explicit Transform(size_t size)
        : fft(new_aubio_fft(static_cast<uint_t>(size))),
          input(new_fvec(static_cast<uint_t>(size))),
          spectrum(new_fvec(static_cast<uint_t>(size))) {}
    ~Transform() {
        if (fft) del_aubio_fft(fft);
        if (input) del_fvec(input);
        if (spectrum) del_fvec(spectrum);
    }
};

OnsetEnvelope::OnsetEnvelope(int sample_rate, int channels)
    : sample_rate_(std::max(sample_rate, 1)), channels_(std::max(channels, 1)) {
    hop_ = std::max<size_t>(1, static_cast<size_t>(std::lround(sample_rate_ / kEnvelopeRate)));
    window_ = 256;
    while (window_ < kWindowSeconds * sample_rate_) window_ *= 2;
    hann_.resize(window_);
    for (size_t i = 0; i < window_; ++i) {
        hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / window_));
    }
    // Band edges on a log scale, each at least one bin wide; equal bins merge.
    const double bin_hz = static_cast<double>(sample_rate_) / window_;
    const double top = std::min(kHighestHz, sample_rate_ / 2.0);
    size_t previous = std::max<size_t>(1, static_cast<size_t>(kLowestHz / bin_hz));
    for (int b = 1; b <= kBands; ++b) {
        const double edge = kLowestHz * std::pow(top / kLowestHz, static_cast<double>(b) / kBands);
        const size_t bin = std::min(window_ / 2, static_cast<size_t>(std::ceil(edge / bin_hz)));
        if (bin > previous) {
            bands_.emplace_back(previous, bin);
            previous = bin;
        }
    }
    while (low_mid_bands_ < bands_.size() &&
           bands_[low_mid_bands_].second * bin_hz <= kLowMidTopHz) {
        ++low_mid_bands_;
    }
    while (low_bands_ < low_mid_bands_ && bands_[low_bands_].second * bin_hz <= kLowTopHz) {
        ++low_bands_;
    }
    mono_.assign(window_ / 2, 0.0f);  // frames are centred on their hop's start
    transform_ = std::make_unique<Transform>(window_);
}

OnsetEnvelope::~OnsetEnvelope() = default;

double OnsetEnvelope::frame_rate() const {
    return static_cast<double>(sample_rate_) / static_cast<double>(hop_);
}

void OnsetEnvelope::add(const float* interleaved, size_t frames) {
    const size_t kept = mono_.size();
    mono_.resize(kept + frames);
    mix_to_mono(interleaved, frames, static_cast<size_t>(channels_), mono_.data() + kept);
    size_t start = 0;
    while (mono_.size() - start >= window_) {
        std::copy_n(mono_.begin() + start, window_, transform_->input->data);
        analyse_frame();
        start += hop_;
    }
    mono_.erase(mono_.begin(), mono_.begin() + start);
}

void OnsetEnvelope::finish() {
    const std::vector<float> tail(window_ / 2 * channels_, 0.0f);
    add(tail.data(), window_ / 2);
}

void OnsetEnvelope::forget_oldest(size_t values) {
    for (std::vector<float>* list : {&onsets_, &low_mid_onsets_, &low_onsets_, &levels_}) {
        list->erase(list->begin(), list->begin() + std::min(values, list->size()));
    }
}

void OnsetEnvelope::analyse_frame() {
    float* x = transform_->input->data;
    double power = 0.0;
    for (size_t i = 0; i < window_; ++i) {
        power += static_cast<double>(x[i]) * x[i];
        x[i] *= hann_[i];
    }
    aubio_fft_do_complex(transform_->fft, transform_->input, transform_->spectrum);
    const float* s = transform_->spectrum->data;
    const float scale = 4.0f / (static_cast<float>(window_) * static_cast<float>(window_));
    std::vector<float>& energies = band_energies_;
    energies.assign(bands_.size(), 0.0f);
    for (size_t b = 0; b < bands_.size(); ++b) {
        for (size_t k = bands_[b].first; k < bands_[b].second; ++k) {
            const float re = s[k];
            const float im = k < window_ / 2 ? s[window_ - k] : 0.0f;
            energies[b] += re * re + im * im;
        }
        energies[b] *= scale;
        loudest_ = std::max(loudest_, energies[b]);
    }
    const float floor = std::max(kLeastFloor, loudest_ * kFloorBelowLoudest);
    const float floor_level = std::log10(floor);
    // The first frame has nothing before it: it is its own reference, not a rise from nothing.
    if (previous_bands_.empty()) {
        for (float energy : energies) previous_bands_.push_back(std::log10(energy + floor));
    }
    float flux = 0.0f, low_mid_flux = 0.0f, low_flux = 0.0f;
    for (size_t b = 0; b < bands_.size(); ++b) {
        const float level = std::log10(energies[b] + floor);
        const float rise = std::max(0.0f, level - std::max(previous_bands_[b], floor_level));
        flux += rise;
        if (b < low_mid_bands_) low_mid_flux += rise;
        if (b < low_bands_) low_flux += rise;
        previous_bands_[b] = level;
    }
    low_onsets_.push_back(low_flux / static_cast<float>(std::max<size_t>(1, low_bands_)));
    low_mid_onsets_.push_back(low_mid_flux /
                              static_cast<float>(std::max<size_t>(1, low_mid_bands_)));
    onsets_.push_back(flux / static_cast<float>(bands_.size()));
    levels_.push_back(static_cast<float>(power / window_));
}

// ---- Beat tracking ----------------------------------------------------------------------------

namespace {

double tempoPreference(double lag, double usual_lag) {
    const double octaves = std::log2(lag / usual_lag) / kPreferenceOctaves;
    return std::exp(-0.5 * octaves * octaves);
}

// Autocorrelation of x (mean removed) at lags first..last inclusive, over [begin, end).
std::vector<double> autocorrelation(const std::vector<double>& x, size_t begin, size_t end,
                                    size_t first, size_t last) {
    std::vector<double> r(last + 1, 0.0);
    for (size_t lag = first; lag <= last; ++lag) {
        double sum = 0.0;
        for (size_t i = begin; i + lag < end; ++i) sum += x[i] * x[i + lag];
        r[lag] = sum;
    }
    return r;
}

double energyOf(const std::vector<double>& x, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += x[i] * x[i];
    return sum;
}

// The peak lag, refined between its neighbours by a parabola.
double refinedPeak(const std::vector<double>& weighted, size_t best, size_t first, size_t last) {
    if (best <= first || best >= last) return static_cast<double>(best);
    const double a = weighted[best - 1], b = weighted[best], c = weighted[best + 1];
    const double bend = a - 2.0 * b + c;
    if (bend >= 0.0) return static_cast<double>(best);
    return static_cast<double>(best) + std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
}

// Best period (in envelope values) over [begin, end) among lags within [first, last]; 0 when
// the window holds no pulse.
double bestPeriod(const std::vector<double>& x, size_t begin, size_t end, size_t first, size_t last,
                  double usual_lag) {
    // A track shorter than two of the slowest beats leaves no lag to try.
    if (first > last || end <= begin + last + 1) return 0.0;
    const double total = energyOf(x, begin, end);
    if (!(total > 0.0)) return 0.0;
    // Multiples of a lag up to kTempoHarmonics (as far as half the window reaches).
    size_t harmonics = 1;
    while (harmonics < kTempoHarmonics && (harmonics + 1) * last < (end - begin) / 2) ++harmonics;
    const std::vector<double> r = autocorrelation(x, begin, end, first, harmonics * last + 1);
    std::vector<double> weighted(last + 1, 0.0);
    size_t best = first;
    for (size_t lag = first; lag <= last; ++lag) {
        // A multiple may fall a step off the envelope's grid: its best neighbour counts.
        double comb = r[lag];
        for (size_t k = 2; k <= harmonics; ++k) {
            comb += std::max({r[k * lag - 1], r[k * lag], r[k * lag + 1]});
        }
        weighted[lag] = comb / harmonics * tempoPreference(static_cast<double>(lag), usual_lag);
        if (weighted[lag] > weighted[best]) best = lag;
    }
    if (r[best] < kMinimumPulse * total) return 0.0;
    return refinedPeak(weighted, best, first, last);
}

// An envelope less its mean, so that its autocorrelation shows the pulse alone.
std::vector<double> centredOf(const std::vector<float>& values) {
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    std::vector<double> centred(values.size());
    for (size_t i = 0; i < values.size(); ++i) centred[i] = values[i] - mean;
    return centred;
}

// The autocorrelation of x at a lag, at its best neighbour on the envelope's grid.
double correlationNear(const std::vector<double>& x, double lag) {
    const size_t at = static_cast<size_t>(std::lround(lag));
    double best = -INFINITY;
    for (size_t l = at > 0 ? at - 1 : 0; l <= at + 1 && l < x.size(); ++l) {
        double sum = 0.0;
        for (size_t i = 0; i + l < x.size(); ++i) sum += x[i] * x[i + l];
        best = std::max(best, sum);
    }
    return best;
}

// Loud hats between the kicks make a pulse every eighth, and three of them (a dotted quarter)
// can win the weighted autocorrelation. The kicks alone (below the hats' reach) decide: when
// they recur strongly at two thirds of the period and hardly at the period, that is the beat.
double onTheKicksPeriod(double global, const std::vector<float>& low, double first) {
    const double faster = global * 2.0 / 3.0;
    if (faster < first || low.empty()) return global;
    const std::vector<double> centred = centredOf(low);
    const double total = energyOf(centred, 0, centred.size());
    const double at_faster = correlationNear(centred, faster);
    const double at_global = correlationNear(centred, global);
    const bool kicks =
        total > 0.0 && at_faster > kKicksRecur * total && at_faster > kThreeTwoMargin * at_global;
    return kicks ? faster : global;
}

// The autocorrelation of x at a lag with its multiples, as the tempo search weighs it.
double combAt(const std::vector<double>& x, double lag) {
    double comb = 0.0;
    for (size_t k = 1; k <= kTempoHarmonics; ++k) comb += correlationNear(x, k * lag);
    return comb;
}

// Syncopated snares three sixteenths apart (a breakbeat's) make a pulse of dotted eighths in
// the whole mix, which can win the tempo search over the quarter notes. The kick and snare
// alone decide: when their pulse, with its multiples, is stronger at 4/3 of the period than at
// the period, the slower one is the beat.
double onTheDrumsPeriod(double global, const std::vector<float>& low_mid, double last) {
    const double slower = global * 4.0 / 3.0;
    if (slower > last || low_mid.empty() ||
        kTempoHarmonics * (slower + 1.0) >= static_cast<double>(low_mid.size())) {
        return global;
    }
    const std::vector<double> centred = centredOf(low_mid);
    return combAt(centred, slower) > combAt(centred, global) ? slower : global;
}

// Period at every envelope value: the strongest lag near the global one in a window around it,
// smoothed over neighbouring windows; the global period where a window has no pulse.
std::vector<double> localPeriods(const std::vector<double>& x, double frame_rate, double global,
                                 const std::atomic<bool>& cancel) {
    const size_t n = x.size();
    const size_t half = static_cast<size_t>(kLocalWindowSeconds * frame_rate / 2);
    const size_t step = std::max<size_t>(1, static_cast<size_t>(kLocalStepSeconds * frame_rate));
    const size_t first = std::max<size_t>(1, static_cast<size_t>(global / kLocalReach));
    const size_t last = static_cast<size_t>(std::ceil(global * kLocalReach));
    std::vector<double> centres, periods;
    for (size_t c = 0; c < n; c += step) {
        if (cancel) return {};  // hours of music take seconds here
        const size_t begin = c > half ? c - half : 0;
        const size_t end = std::min(n, c + half);
        const double p = bestPeriod(x, begin, end, first, last, global);
        centres.push_back(static_cast<double>(c));
        periods.push_back(p > 0.0 ? p : global);
    }
    // A median of five steps keeps one odd window from bending the period.
    std::vector<double> smooth(periods.size());
    for (size_t i = 0; i < periods.size(); ++i) {
        const size_t lo = i >= 2 ? i - 2 : 0;
        const size_t hi = std::min(periods.size(), i + 3);
        std::vector<double> around(periods.begin() + lo, periods.begin() + hi);
        std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
        smooth[i] = around[around.size() / 2];
    }
    std::vector<double> out(n, global);
    for (size_t i = 0; i < n; ++i) {
        const size_t k = std::min(smooth.size() - 1, i / step);
        const size_t k2 = std::min(smooth.size() - 1, k + 1);
        const double t = k2 == k ? 0.0 : (i - centres[k]) / (centres[k2] - centres[k]);
        out[i] = smooth[k] + (smooth[k2] - smooth[k]) * std::clamp(t, 0.0, 1.0);
    }
    return out;
}

// The beat sequence with the best total score: each beat's onset strength, less a cost for
// every spacing that strays from the local period. Indices into the envelope, in order.
std::vector<size_t> dynamicBeats(const std::vector<double>& strength,
                                 const std::vector<double>& period,
                                 const std::atomic<bool>& cancel) {
    const size_t n = strength.size();
    std::vector<double> score(n, 0.0);
    std::vector<long> previous(n, -1);
    for (size_t t = 0; t < n; ++t) {
        if ((t & 1023) == 0 && cancel) return {};
        const double tau = period[t];
        const long from = static_cast<long>(t) - static_cast<long>(std::round(2.0 * tau));
        const long to = static_cast<long>(t) - static_cast<long>(std::round(tau / 2.0));
        double best = 0.0;
        long best_at = -1;
        for (long p = std::max(0L, from); p <= to; ++p) {
            const double stray = std::log((static_cast<double>(t) - p) / tau);
            const double candidate = score[p] - kTightness * stray * stray;
            if (best_at < 0 || candidate > best) {
                best = candidate;
                best_at = p;
            }
        }
        if (best_at >= 0 && best > 0.0) {
            score[t] = strength[t] + best;
            previous[t] = best_at;
        } else {
            score[t] = strength[t];
        }
    }
    // The chain ends at the last local peak of the score that stands out.
    std::vector<size_t> peaks;
    for (size_t t = 1; t + 1 < n; ++t) {
        if (score[t] > score[t - 1] && score[t] >= score[t + 1]) peaks.push_back(t);
    }
    if (peaks.empty()) return {};
    std::vector<double> peak_scores;
    for (size_t t : peaks) peak_scores.push_back(score[t]);
    std::nth_element(peak_scores.begin(), peak_scores.begin() + peak_scores.size() / 2,
                     peak_scores.end());
    const double median = peak_scores[peak_scores.size() / 2];
    size_t end = peaks.back();
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it) {
        if (score[*it] >= 0.5 * median) {
            end = *it;
            break;
        }
    }
    std::vector<size_t> beats;
    for (long t = static_cast<long>(end); t >= 0; t = previous[t]) beats.push_back(t);
    std::reverse(beats.begin(), beats.end());
    return beats;
}

// Index of the strongest onset within kPhaseReach of `at` (which lies inside the envelope):
// a beat placed by spacing alone lands a frame or two off its hit.
size_t strongestNear(const std::vector<double>& strength, long at) {
    const long last = static_cast<long>(strength.size()) - 1;
    long best = at;
    for (long i = std::max(0L, at - kPhaseReach); i <= std::min(last, at + kPhaseReach); ++i) {
        if (strength[i] > strength[best]) best = i;
    }
    return static_cast<size_t>(best);
}

// The chain may bend over its last beats to reach a strong onset off the beat (a breakbeat's
// late kick). From the first of its last beats whose spacing strays from the spacing before
// them, the beats go on at that spacing, each at the strongest onset within reach, as far as
// the chain went.
std::vector<size_t> steadyEnd(const std::vector<size_t>& chain,
                              const std::vector<double>& strength) {
    if (chain.size() < kBentEnd + kSteadyBefore + 1) return chain;
    const size_t tail = chain.size() - kBentEnd;  // first beat that may be set straight
    std::vector<double> before;
    for (size_t i = tail - kSteadyBefore + 1; i <= tail; ++i) {
        before.push_back(static_cast<double>(chain[i] - chain[i - 1]));
    }
    std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
    const double spacing = before[before.size() / 2];
    size_t bent = tail;
    while (bent < chain.size() &&
           std::fabs((chain[bent] - chain[bent - 1]) / spacing - 1.0) <= kSteadySpacing) {
        ++bent;
    }
    if (bent == chain.size()) return chain;
    std::vector<size_t> out(chain.begin(), chain.begin() + bent);
    const long n = static_cast<long>(strength.size());
    for (double at = out.back() + spacing; at <= chain.back() + kPhaseReach; at += spacing) {
        const long near = std::lround(at);
        if (near >= n) break;
        const size_t best = strongestNear(strength, near);
        out.push_back(best);
        at = static_cast<double>(best);
    }
    return out;
}

// Beats in silence, and weak ones at either end of the music, are not heard as beats.
std::vector<size_t> audibleBeats(const std::vector<size_t>& beats, const std::vector<double>& x,
                                 const std::vector<float>& levels) {
    double mean_level = 0.0;
    for (float level : levels) mean_level += level;
    mean_level /= std::max<size_t>(1, levels.size());
    const double silent = std::max(kSilentPower, kSilentBelowTrack * mean_level);
    auto heard = [&](size_t at) {
        const size_t lo = at >= kHeardReach ? at - kHeardReach : 0;
        const size_t hi = std::min(levels.size(), at + kHeardReach + 1);
        for (size_t i = lo; i < hi; ++i) {
            if (levels[i] > silent) return true;
        }
        return false;
    };
    double square_sum = 0.0;
    for (size_t b : beats) square_sum += x[b] * x[b];
    const double weak = beats.empty() ? 0.0 : 0.5 * std::sqrt(square_sum / beats.size());
    size_t first = 0, last = beats.size();
    while (first < last && x[beats[first]] < weak) ++first;
    while (last > first && x[beats[last - 1]] < weak) --last;
    std::vector<size_t> kept;
    for (size_t i = first; i < last; ++i) {
        if (heard(beats[i])) kept.push_back(beats[i]);
    }
    return kept;
}

// A track that opens on a beat shows no onset there (its first frame has nothing to rise
// from); when the first beat lies one period after a start that is heard, the start is a beat.
std::vector<size_t> withOpeningBeat(std::vector<size_t> chain, const std::vector<double>& period,
                                    const std::vector<float>& levels) {
    if (chain.empty() || levels.empty() || levels[0] <= kSilentPower) return chain;
    const double gap = static_cast<double>(chain[0]) - period[chain[0]];
    if (std::fabs(gap) <= kPhaseReach) chain.insert(chain.begin(), 0);
    return chain;
}

// Local tempo at each beat: the least-squares slope of beat time over its neighbours, which
// is finer than any one spacing (those are whole envelope steps). A gap (beats dropped in
// silence) ends the run of neighbours.
std::vector<double> beatTempos(const std::vector<double>& times) {
    std::vector<double> tempos(times.size(), 0.0);
    if (times.size() < 3) return tempos;
    std::vector<double> spacings;
    for (size_t i = 1; i < times.size(); ++i) spacings.push_back(times[i] - times[i - 1]);
    std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2, spacings.end());
    const double gap = 1.5 * spacings[spacings.size() / 2];
    for (size_t i = 0; i < times.size(); ++i) {
        size_t lo = i, hi = i + 1;
        while (lo > 0 && i - lo < kTempoNeighbours && times[lo] - times[lo - 1] < gap) --lo;
        while (hi < times.size() && hi - i <= kTempoNeighbours && times[hi] - times[hi - 1] < gap) {
            ++hi;
        }
        if (hi - lo < 3) continue;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double count = static_cast<double>(hi - lo);
        for (size_t k = lo; k < hi; ++k) {
            const double x = static_cast<double>(k);
            sx += x;
            sy += times[k];
            sxx += x * x;
            sxy += x * times[k];
        }
        const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        if (slope > 0.0) tempos[i] = 60.0 / slope;
    }
    return tempos;
}

// Where between its neighbours an envelope peak at `at` really lies, in envelope steps.
double peakOffset(const std::vector<double>& x, size_t at) {
    if (at == 0 || at + 1 >= x.size() || x[at] < x[at - 1] || x[at] < x[at + 1]) return 0.0;
    const double bend = x[at - 1] - 2.0 * x[at] + x[at + 1];
    return bend < 0.0 ? std::clamp(0.5 * (x[at - 1] - x[at + 1]) / bend, -0.5, 0.5) : 0.0;
}

// The strongest onset near an index: a kick's rise spreads over a few frames.
double onsetNear(const std::vector<float>& low_mid, long at) {
    double peak = 0.0;
    for (long i = at - kPhaseReach; i <= at + kPhaseReach; ++i) {
        if (i >= 0 && i < static_cast<long>(low_mid.size())) {
            peak = std::max<double>(peak, low_mid[i]);
        }
    }
    return peak;
}

// The chain moved by half a beat: one beat between each pair, and one more at either end
// where the track reaches; each at the strongest onset within reach of the midpoint.
std::vector<size_t> halfBeatShift(const std::vector<size_t>& chain,
                                  const std::vector<double>& strength) {
    if (chain.size() < 2) return {};
    std::vector<long> middles;
    const long n = static_cast<long>(strength.size());
    middles.push_back(static_cast<long>(chain[0]) - static_cast<long>(chain[1] - chain[0]) / 2);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        middles.push_back(static_cast<long>(chain[i] + chain[i + 1]) / 2);
    }
    const size_t last = chain.size() - 1;
    middles.push_back(static_cast<long>(chain[last]) +
                      static_cast<long>(chain[last] - chain[last - 1]) / 2);
    std::vector<size_t> shifted;
    for (long m : middles) {
        if (m < 0 || m >= n) continue;
        shifted.push_back(strongestNear(strength, m));
    }
    return shifted;
}

// A chain on the off-beats of a groove (hats between the kicks and snares) scores as well as
// the true one in the full envelope; the kick and snare decide between the two.
std::vector<size_t> onTheDrums(const std::vector<size_t>& chain, const std::vector<float>& low_mid,
                               const std::vector<double>& strength) {
    const std::vector<size_t> shifted = halfBeatShift(chain, strength);
    if (shifted.empty()) return chain;
    double on = 0.0, off = 0.0;
    for (size_t at : chain) on += onsetNear(low_mid, static_cast<long>(at));
    for (size_t at : shifted) off += onsetNear(low_mid, static_cast<long>(at));
    on /= chain.size();
    off /= shifted.size();
    return off > kPhaseMargin * on ? shifted : chain;
}

// A share of sorted values: 0.25 the lower quartile, 0.75 the upper.
double quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * (values.size() - 1) + 0.5)];
}

// The autocorrelation hears a kick every beat with a snare on two and four as a pulse of half
// the pace. When (nearly) every half-beat also has a kick, the half-beats are beats too.
std::vector<size_t> withKicksBetween(const std::vector<size_t>& chain,
                                     const std::vector<float>& low,
                                     const std::vector<double>& strength, double frame_rate) {
    const std::vector<size_t> between = halfBeatShift(chain, strength);
    if (between.empty()) return chain;
    const double spacing = static_cast<double>(chain.back() - chain.front()) / (chain.size() - 1);
    if (2.0 * 60.0 * frame_rate / spacing > kFastestTappedBpm) return chain;
    std::vector<double> on, off;
    for (size_t at : chain) on.push_back(onsetNear(low, static_cast<long>(at)));
    for (size_t at : between) off.push_back(onsetNear(low, static_cast<long>(at)));
    if (quantile(off, 0.25) <= kKickEveryHalfBeat * quantile(on, 0.75)) return chain;
    std::vector<size_t> doubled = chain;
    doubled.insert(doubled.end(), between.begin(), between.end());
    std::sort(doubled.begin(), doubled.end());
    doubled.erase(std::unique(doubled.begin(), doubled.end()), doubled.end());
    return doubled;
}

// The track's strong onsets: the local peak ranked one per kCeilingRankSeconds (below any
// tempo's beat rate), so a few outsized onsets do not set it; 0 without peaks.
double strongOnset(const std::vector<float>& onsets, double frame_rate) {
    std::vector<double> peaks;
    for (size_t i = 1; i + 1 < onsets.size(); ++i) {
        if (onsets[i] > onsets[i - 1] && onsets[i] >= onsets[i + 1]) peaks.push_back(onsets[i]);
    }
    if (peaks.empty()) return 0.0;
    const size_t rank = std::min(
        peaks.size() - 1, static_cast<size_t>(onsets.size() / frame_rate / kCeilingRankSeconds));
    std::nth_element(peaks.begin(), peaks.begin() + rank, peaks.end(), std::greater<double>());
    return peaks[rank];
}

// Whether every other beat of a chain is louder than the rest (an accent marking a slower
// pulse): the upper quartile of the peak power near the beats of one half against the other's.
bool accentsEveryOther(const std::vector<size_t>& chain, const std::vector<float>& levels) {
    std::vector<double> halves[2];
    for (size_t i = 0; i < chain.size(); ++i) {
        halves[i % 2].push_back(onsetNear(levels, static_cast<long>(chain[i])));
    }
    const double a = quantile(halves[0], 0.75), b = quantile(halves[1], 0.75);
    return std::min(a, b) < kEvenAccent * std::max(a, b);
}

// A breakbeat's syncopated snares make its half bar the strongest pulse, so the chain taps
// every other quarter note (or bends to a snare off it). A chain at twice the pace is the
// tapped one when nearly all its beats have drums below the hats as strong as the chain's,
// those are drum bodies (kick, snare) rising across the bands, not the spill of loud hats, and
// no accent on every other beat makes the slower pulse the one heard.
std::vector<size_t> atTheDrumsPace(const std::vector<size_t>& chain,
                                   const std::vector<double>& period,
                                   const std::vector<double>& strength,
                                   const OnsetEnvelope& envelope, double frame_rate,
                                   const std::atomic<bool>& cancel) {
    if (chain.size() < 2) return chain;
    const double spacing = static_cast<double>(chain.back() - chain.front()) / (chain.size() - 1);
    if (2.0 * 60.0 * frame_rate / spacing > kFastestTappedBpm) return chain;
    std::vector<double> half = period;
    for (double& p : half) p /= 2.0;
    const std::vector<size_t> fast = steadyEnd(dynamicBeats(strength, half, cancel), strength);
    if (fast.size() < 2 * chain.size() - 2) return chain;
    const std::vector<float>& low_mid = envelope.low_mid_onsets();
    std::vector<double> on, drums, bodies;
    for (size_t at : chain) on.push_back(onsetNear(low_mid, static_cast<long>(at)));
    for (size_t at : fast) {
        drums.push_back(onsetNear(low_mid, static_cast<long>(at)));
        const double all = onsetNear(envelope.onsets(), static_cast<long>(at));
        bodies.push_back(all > 0.0 ? drums.back() / all : 0.0);
    }
    const bool drums_throughout =
        quantile(drums, kDrumsOnFastBeats) >= kDrumsOnEveryBeat * quantile(on, 0.75) &&
        quantile(bodies, kDrumsOnFastBeats) >= kDrumBody;
    return drums_throughout && !accentsEveryOther(fast, envelope.levels()) ? fast : chain;
}

// Hats or eighth notes make a fast pace that the autocorrelation hears; when the kick and snare
// come on only every other beat of it, a listener taps the drums: every other beat.
std::vector<size_t> onTheDrumsPace(std::vector<size_t> chain, const std::vector<float>& low_mid,
                                   double frame_rate) {
    while (chain.size() >= 8) {
        const double spacing =
            static_cast<double>(chain.back() - chain.front()) / (chain.size() - 1);
        if (60.0 * frame_rate / spacing <= kHalfTimeAboveBpm) break;
        std::vector<double> halves[2];
        for (size_t i = 0; i < chain.size(); ++i) {
            halves[i % 2].push_back(onsetNear(low_mid, static_cast<long>(chain[i])));
        }
        size_t kept = 2;
        for (size_t h = 0; h < 2; ++h) {
            if (quantile(halves[1 - h], 0.75) < kDrumsOffHalf * quantile(halves[h], 0.75)) kept = h;
        }
        if (kept == 2) break;
        std::vector<size_t> every_other;
        for (size_t i = kept; i < chain.size(); i += 2) every_other.push_back(chain[i]);
        chain = std::move(every_other);
    }
    return chain;
}

double median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), 0.0), values.end());
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

BeatMapResult track_beats(const OnsetEnvelope& envelope, const std::atomic<bool>& cancel) {
    const std::vector<float>& onsets = envelope.onsets();
    const std::vector<float>& levels = envelope.levels();
    const double frame_rate = envelope.frame_rate();
    BeatMapResult map;
    const size_t n = onsets.size();
    map.covered = n / frame_rate;
    if (n == 0) return map;
    // Rises of a fraction of a dB (a steady tone's ripple) are no onsets, whatever the level.
    const double strong = strongOnset(onsets, frame_rate);
    if (strong < kLeastOnset || cancel) return map;
    // No onset counts above a few times the strong ones, so that a sound out of silence (a
    // clip's first note) cannot outweigh the beats around it.
    std::vector<double> capped(onsets.begin(), onsets.end());
    for (double& v : capped) v = std::min(v, kOnsetCeiling * strong);
    const double mean = std::accumulate(capped.begin(), capped.end(), 0.0) / n;
    std::vector<double> centred(n);
    for (size_t i = 0; i < n; ++i) centred[i] = capped[i] - mean;
    const size_t first = static_cast<size_t>(60.0 / kFastestBpm * frame_rate);
    const size_t last = static_cast<size_t>(std::ceil(60.0 / kSlowestBpm * frame_rate));
    const double usual = 60.0 / kUsualBpm * frame_rate;
    double global = bestPeriod(centred, 0, n, first, std::min(last, n / 2), usual);
    if (global <= 0.0 || cancel) return map;
    global = onTheKicksPeriod(global, envelope.low_onsets(), static_cast<double>(first));
    global = onTheDrumsPeriod(global, envelope.low_mid_onsets(), static_cast<double>(last));
    const std::vector<double> period = localPeriods(centred, frame_rate, global, cancel);
    if (cancel) return map;

    const double spread = std::sqrt(energyOf(centred, 0, n) / n);
    std::vector<double> strength(n);
    for (size_t i = 0; i < n; ++i) strength[i] = spread > 0.0 ? capped[i] / spread : 0.0;
    std::vector<size_t> chain = steadyEnd(dynamicBeats(strength, period, cancel), strength);
    chain = onTheDrums(chain, envelope.low_mid_onsets(), strength);
    chain = withKicksBetween(chain, envelope.low_onsets(), strength, frame_rate);
    chain = atTheDrumsPace(chain, period, strength, envelope, frame_rate, cancel);
    chain = onTheDrumsPace(chain, envelope.low_mid_onsets(), frame_rate);
    chain = audibleBeats(chain, strength, levels);
    chain = withOpeningBeat(chain, period, levels);
    if (cancel) return map;

    std::vector<double> peaks, times;
    for (size_t at : chain) {
        // An onset splits its rise over neighbouring values as it falls between two frames:
        // the strongest pair counts, so equal hits get equal strengths.
        double peak = 0.0;
        for (size_t i = at >= kStrengthReach ? at - kStrengthReach : 0;
             i + 1 < std::min(n, at + kStrengthReach + 1); ++i) {
            peak = std::max(peak, strength[i] + strength[i + 1]);
        }
        peaks.push_back(peak);
        times.push_back(std::max(0.0, (at + peakOffset(strength, at)) / frame_rate));
    }
    // Strong beats reach 1: the 90th percentile of the beats' onsets is the scale.
    std::vector<double> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const double scale = sorted.empty() ? 0.0 : sorted[sorted.size() * 9 / 10];
    const std::vector<double> tempos = beatTempos(times);
    for (size_t i = 0; i < chain.size(); ++i) {
        MapBeat beat;
        beat.time = times[i];
        beat.strength = scale > 0.0 ? std::clamp(peaks[i] / scale, 0.0, 1.0) : 0.0;
        beat.tempo = tempos[i];
        map.beats.push_back(beat);
    }
    // No beats heard, no tempo: the pulse of a track below silence is not one to play to.
    if (map.beats.empty()) return map;
    map.tempo = median(tempos);
    if (map.tempo == 0.0) map.tempo = 60.0 * frame_rate / global;
    for (MapBeat& beat : map.beats) {
        if (beat.tempo == 0.0) beat.tempo = map.tempo;
    }
    return map;
}

double BeatMapResult::tempo_at(double seconds) const {
    if (beats.empty()) return tempo;
    auto after = std::lower_bound(beats.begin(), beats.end(), seconds,
                                  [](const MapBeat& beat, double t) { return beat.time < t; });
    if (after == beats.end()) return beats.back().tempo;
    if (after == beats.begin()) return after->tempo;
    const auto before = after - 1;
    return seconds - before->time < after->time - seconds ? before->tempo : after->tempo;
}

}  // namespace AudioAnalysis
