// SPDX-License-Identifier: GPL-3.0-or-later
// The beat map: its envelope, its beat tracking, the cursor that fires its beats, the job's
// stop, and the player firing map beats as the music is heard (SDL's disk driver).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "audio/beat_map.h"
#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_sources.h"
#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"

using namespace AudioAnalysis;

namespace {

constexpr int kRate = 44100;

// Clicks over faint noise (-55 dBFS unless asked), as a room or a line input gives. With
// `accentEvery`, only every such click (the first among them) is at full level, the others
// 12 dB lower.
std::vector<float> clicks(double bpm, double seconds, double first, float noiseLevel = 0.006f,
                          int accentEvery = 1) {
    constexpr float loud = 0.8f;
    std::vector<float> x(static_cast<size_t>(seconds * kRate), 0.0f);
    uint32_t noise = 12345;
    for (float& v : x) {
        noise = noise * 1664525u + 1013904223u;
        v = noiseLevel * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f);
    }
    int count = 0;
    for (double t = first; t < seconds; t += 60.0 / bpm, ++count) {
        const float gain = count % accentEvery == 0 ? loud : loud / 4.0f;
        const size_t start = static_cast<size_t>(std::lround(t * kRate));
        for (size_t i = 0; i < 660 && start + i < x.size(); ++i) {
            const double age = static_cast<double>(i) / kRate;
            x[start + i] +=
                static_cast<float>(gain * std::exp(-age / 0.004) * std::sin(2 * M_PI * 1500 * age));
        }
    }
    return x;
}

std::unique_ptr<OnsetEnvelope> analysed(const std::vector<float>& x) {
    auto envelope = std::make_unique<OnsetEnvelope>(kRate, 1);
    envelope->add(x.data(), x.size());
    envelope->finish();
    return envelope;
}

struct Envelope {
    std::vector<float> onsets;
    double rate;
};

Envelope envelopeOf(const std::vector<float>& x) {
    const auto envelope = analysed(x);
    return {envelope->onsets(), envelope->frame_rate()};
}

BeatMapResult mapOf(const std::vector<float>& x) {
    const std::atomic<bool> running{false};
    return track_beats(*analysed(x), running);
}

std::vector<double> timesOf(const BeatMapResult& map) {
    std::vector<double> times;
    for (const MapBeat& beat : map.beats) times.push_back(beat.time);
    return times;
}

}  // namespace

TEST(OnsetEnvelope, PeaksWhereTheClicksAreAtAnyLevel) {
    // Noise at -35 dBFS: the quiet copy's stays above the envelope's floor (-90 dB).
    const std::vector<float> loud = clicks(60.0, 6.0, 0.5, 0.06f);
    std::vector<float> quiet = loud;
    for (float& v : quiet) v *= 0.03f;  // -30 dB
    const Envelope a = envelopeOf(loud), b = envelopeOf(quiet);
    ASSERT_EQ(a.onsets.size(), b.onsets.size());
    EXPECT_NEAR(a.rate, 100.0, 0.5);
    EXPECT_NEAR(a.onsets.size() / a.rate, 6.0, 0.02);
    for (double click : {0.5, 1.5, 2.5, 3.5}) {
        const size_t at = static_cast<size_t>(click * a.rate);
        const auto peak = std::max_element(a.onsets.begin() + at - 20, a.onsets.begin() + at + 20);
        EXPECT_LE(std::abs(static_cast<long>(peak - a.onsets.begin()) - static_cast<long>(at)), 1)
            << click;
        EXPECT_NEAR(b.onsets[peak - a.onsets.begin()], *peak, 0.2 * *peak) << click;
    }
}

// A sound already playing when the samples begin (a cut from a recording) is no onset: the
// first value is no rise from nothing.
TEST(OnsetEnvelope, TheFirstFrameIsNoOnset) {
    std::vector<float> x = clicks(120.0, 4.0, 0.25, 0.3f);
    for (size_t i = 0; i < x.size(); ++i) x[i] += 0.2f * std::sin(2 * M_PI * 330.0 * i / kRate);
    const Envelope e = envelopeOf(x);
    ASSERT_GT(e.onsets.size(), 100u);
    EXPECT_LT(e.onsets[0], *std::max_element(e.onsets.begin() + 1, e.onsets.end()));
}

TEST(TrackBeats, ClickTracksGiveTheirBeatsAndTempo) {
    struct Case {
        double bpm, first;
    };
    for (Case c : {Case{120.0, 0.25}, {128.0, 0.4}, {93.0, 1.0}, {174.0, 0.1}}) {
        const BeatMapResult map = mapOf(clicks(c.bpm, 20.0, c.first));
        std::vector<double> truth;
        for (double t = c.first; t < 20.0; t += 60.0 / c.bpm) truth.push_back(t);
        // A half or double answer is a fair answer at its own level.
        const double level = metricalLevel(map.tempo, c.bpm);
        EXPECT_NEAR(map.tempo, c.bpm * level, 0.01 * c.bpm * level) << c.bpm;
        EXPECT_GE(fMeasure(timesOf(map), beatsAtLevel(truth, level, timesOf(map)), 0.02), 0.97)
            << c.bpm;
        EXPECT_NEAR(map.tempo_at(10.0), map.tempo, 0.01 * map.tempo);
    }
}

// Grooves across tempos, each with several draws of the snare's and hats' noise. The beats must
// fall where a listener taps: the kick and snare (a half-time groove's half notes when fast),
// never between them on the hats, and never at another level than the tapped one.
TEST(TrackBeats, DrumGroovesGiveTheTappedBeats) {
    std::printf("%-18s %6s %6s %8s %6s\n", "groove", "BPM", "seed", "found", "F");
    for (const GrooveTempos& groove : grooveTable()) {
        for (double bpm : groove.bpms) {
            const double tapped = bpm > groove.halfAbove ? 0.5 : 1.0;
            for (uint32_t seed : grooveSeeds()) {
                const DrumTake take = drumTake(groove.groove, bpm, seed);
                ASSERT_FALSE(take.samples.empty()) << groove.groove;
                const BeatMapResult map = mapOf(take.samples);
                const std::vector<double> found = timesOf(map);
                const double f = fMeasure(found, beatsAtLevel(take.beats, tapped, found));
                // The tapped tempo, or exactly twice or half of it.
                const double ratio = map.tempo / (bpm * tapped);
                const bool tempoFits = std::fabs(ratio - 1.0) < 0.02 ||
                                       std::fabs(ratio - 2.0) < 0.04 ||
                                       std::fabs(ratio - 0.5) < 0.01;
                std::printf("%-18s %6.1f %6u %8.2f %6.3f\n", groove.groove.c_str(), bpm, seed,
                            map.tempo, f);
                EXPECT_GE(f, 0.95) << groove.groove << " " << bpm << " seed " << seed;
                EXPECT_TRUE(tempoFits)
                    << groove.groove << " " << bpm << " seed " << seed << ": " << map.tempo;
            }
        }
    }
}

// Notes on every eighth, the ones on the beat louder: a listener taps the accented quarter
// notes, though every eighth has an onset below the hats' range as a breakbeat's drums do.
TEST(TrackBeats, AccentedEighthNotesKeepTheQuarterPace) {
    struct Case {
        double bpm, offGain;
        bool bass;
    };
    for (Case c : {Case{80, 0.12, false}, {80, 0.12, true}, {90, 0.06, false}, {90, 0.2, true}}) {
        std::vector<double> beats;
        const BeatMapResult map = mapOf(pluckedEighths(c.bpm, c.offGain, c.bass, 30.0, beats));
        EXPECT_NEAR(map.tempo, c.bpm, 0.02 * c.bpm) << c.bpm << " " << c.offGain;
        EXPECT_GE(fMeasure(timesOf(map), beats), 0.95) << c.bpm << " " << c.offGain;
    }
}

namespace {

// Ten seconds of a groove over a sustained chord and noise (the rest of a mix), cut `from`
// seconds into the take, so the clip opens at full level in every band as a cut from a
// recording does; the beats that fall in it.
DrumTake clipOf(const std::string& groove, double bpm, double from) {
    const DrumTake take = drumTake(groove, bpm, 7);
    DrumTake clip;
    const size_t start = static_cast<size_t>(from * kRate);
    clip.samples.assign(take.samples.begin() + start, take.samples.begin() + start + 10 * kRate);
    uint32_t noise = 2024;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        const double t = static_cast<double>(i + start) / kRate;
        noise = noise * 1664525u + 1013904223u;
        double v = 0.1 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
        for (double hz : {220.0, 277.2, 329.6}) v += 0.06 * std::sin(2 * M_PI * hz * t);
        clip.samples[i] += static_cast<float>(v);
    }
    for (double t : take.beats) {  // a hit begun just before the cut is heard at its start
        if (t >= from - 0.01 && t < from + 10.0) clip.beats.push_back(std::max(0.0, t - from));
    }
    return clip;
}

}  // namespace

// However a clip begins, its opening is not an onset that outweighs every beat after it.
TEST(TrackBeats, ClipsKeepTheirBeatsHoweverTheyStart) {
    enum Start { CUT, AFTER_SILENCE, FADE_IN };
    struct Case {
        const char* groove;
        double bpm, from;  // the cut, seconds into the take
        Start start;
    };
    const Case cases[] = {
        {"backbeat", 118.0, 5.37, CUT},     {"four_on_the_floor", 128.0, 7.21, CUT},
        {"syncopated", 96.0, 4.9, CUT},     {"backbeat", 118.0, 5.37, AFTER_SILENCE},
        {"backbeat", 118.0, 5.37, FADE_IN}, {"four_on_the_floor", 128.0, 7.21, FADE_IN},
        {"backbeat", 118.0, 5.588, CUT},  // 3 ms after a beat: it opens on one
    };
    for (const Case& c : cases) {
        DrumTake clip = clipOf(c.groove, c.bpm, c.from);
        if (c.start == AFTER_SILENCE) {
            clip.samples.insert(clip.samples.begin(), kRate, 0.0f);
            for (double& t : clip.beats) t += 1.0;
        }
        if (c.start == FADE_IN) {
            const size_t fade = kRate / 20;  // 50 ms
            for (size_t i = 0; i < fade; ++i) clip.samples[i] *= static_cast<float>(i) / fade;
        }
        const BeatMapResult map = mapOf(clip.samples);
        const char* starts[] = {"cut", "after silence", "fade-in"};
        const std::string label =
            std::string(c.groove) + " " + std::to_string(c.from) + " " + starts[c.start];
        const std::vector<double> found = timesOf(map);
        EXPECT_GE(fMeasure(found, clip.beats), 0.95) << label;
        ASSERT_FALSE(found.empty()) << label;
        EXPECT_NEAR(found.front(), clip.beats.front(), 0.07) << label << ": the first beat";
        EXPECT_NEAR(map.tempo, c.bpm, 0.02 * c.bpm) << label;
    }
}

// A quiet copy gives the original's beats while it is above silence (-80 dBFS mean square
// around a beat); a copy below that throughout has no beats, and then no tempo.
TEST(TrackBeats, QuietCopiesGiveTheSameBeatsOrNone) {
    const DrumTake take = clipOf("backbeat", 118.0, 5.37);
    const std::vector<double> original = timesOf(mapOf(take.samples));
    ASSERT_GE(fMeasure(original, take.beats), 0.95);
    struct Case {
        double db;
        bool heard;  // false: the copy may also have no beats at all
    };
    for (Case c : {Case{-30.0, true}, {-60.0, true}, {-80.0, false}, {-100.0, false}}) {
        std::vector<float> x = take.samples;
        for (float& v : x) v *= static_cast<float>(std::pow(10.0, c.db / 20.0));
        const BeatMapResult map = mapOf(x);
        const std::vector<double> found = timesOf(map);
        if (!c.heard && found.empty()) {
            EXPECT_EQ(map.tempo, 0.0) << c.db;
            continue;
        }
        ASSERT_EQ(found.size(), original.size()) << c.db;
        for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], original[i], 0.002) << c.db;
    }
}

// The loud beats of a track reach 1 and the rest stay clearly under them, so a picture can
// answer the accents: every fourth click 12 dB above the others.
TEST(TrackBeats, AccentedBeatsAreTheStrongOnes) {
    constexpr double kBpm = 120.0, kFirst = 0.5;
    const BeatMapResult map = mapOf(clicks(kBpm, 20.0, kFirst, 0.006f, 4));
    ASSERT_NEAR(map.tempo, kBpm, 0.01 * kBpm);
    int accents = 0, others = 0;
    for (const MapBeat& beat : map.beats) {
        const double clicksIn = (beat.time - kFirst) * kBpm / 60.0;
        const long click = std::lround(clicksIn);
        ASSERT_NEAR(clicksIn, click, 0.05) << beat.time;
        if (click % 4 == 0) {
            ++accents;
            EXPECT_GE(beat.strength, 0.9) << beat.time;
        } else {
            ++others;
            EXPECT_LE(beat.strength, 0.8) << beat.time;
        }
    }
    EXPECT_GE(accents, 8);
    EXPECT_GE(others, 3 * accents - 3);
}

TEST(TrackBeats, SilenceAndATailOfSilenceHaveNoBeats) {
    EXPECT_TRUE(mapOf(std::vector<float>(10 * kRate, 0.0f)).beats.empty());
    std::vector<float> x = clicks(120.0, 20.0, 0.5);
    std::fill(x.begin() + 10 * kRate, x.end(), 0.0f);
    const BeatMapResult map = mapOf(x);
    ASSERT_FALSE(map.beats.empty());
    EXPECT_LT(map.beats.back().time, 10.1);
    EXPECT_NEAR(map.covered, 20.0, 0.05);
}

// Shorter than the fastest beat's period twice over: no tempo to search, and nothing read
// beyond the envelope.
TEST(TrackBeats, ATrackTooShortForATempoHasNoBeats) {
    for (double seconds : {0.05, 0.1, 0.3}) {
        const BeatMapResult map = mapOf(clicks(120.0, seconds, 0.0));
        EXPECT_TRUE(map.beats.empty()) << seconds;
        EXPECT_EQ(map.tempo, 0.0) << seconds;
    }
}

TEST(TrackBeats, StopsWhenCancelled) {
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(track_beats(*analysed(clicks(120.0, 10.0, 0.5)), cancelled).beats.empty());
}

TEST(BeatCursor, HandsOutEachBeatOnceAndSkipsWhatAJumpPassesOver) {
    BeatMapResult map;
    for (double t : {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) map.beats.push_back({t, 1.0, 120.0});
    struct Step {
        double heard;
        std::vector<double> fired;
    };
    const std::vector<Step> steps = {
        {-0.02, {}},   // the device's latency: nothing heard yet
        {0.0, {0.0}},  // a beat at the very start
        {0.2, {}},
        {0.49, {}},
        {0.51, {0.5}},
        {0.51, {}},
        {0.7, {}},
        {1.6, {}},  // a seek forward: what it passed over stays silent
        {1.8, {}},
        {2.05, {2.0}},
        {0.01, {0.0}},  // back to the start (a loop): its first beat
                        // comes again
        {0.2, {}},
        {0.4, {}},
        {0.6, {0.5}},
    };
    BeatCursor cursor;
    for (const Step& step : steps) {
        std::vector<double> fired;
        for (const MapBeat& beat : cursor.advance(map, step.heard)) fired.push_back(beat.time);
        EXPECT_EQ(fired, step.fired) << step.heard;
    }
}

// The job follows a decoder that is still going and stops at once when destroyed, however
// much is left.
TEST(BeatMapJob, EndsAtOnceWhileTheDecoderStillRuns) {
    SampleStore store(60 * kRate);
    const std::vector<float> x = clicks(120.0, 20.0, 0.5);
    std::copy(x.begin(), x.end(), store.room(x.size()));
    store.publish(x.size());  // never finished: the job waits for more
    const auto start = std::chrono::steady_clock::now();
    {
        BeatMapJob job(store, kRate, 1);
        // A bounded wait comes back while the map waits for the rest of the track.
        EXPECT_FALSE(job.wait_for(std::chrono::milliseconds(50)));
        EXPECT_EQ(job.result(), nullptr);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(BeatMapJob, MapsAFinishedStore) {
    SampleStore store(20 * kRate);
    const std::vector<float> x = clicks(120.0, 20.0, 0.5);
    std::copy(x.begin(), x.end(), store.room(x.size()));
    store.publish(x.size());
    store.finish();
    BeatMapJob job(store, kRate, 1);
    const std::shared_ptr<const BeatMapResult> map = job.wait();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(job.result(), map);
    EXPECT_TRUE(job.wait_for(std::chrono::milliseconds(0)));
    EXPECT_NEAR(map->tempo, 120.0, 1.0);
    EXPECT_GT(job.cpu_seconds(), 0.0);
}

TEST(LiveBeatTracker, FollowsAClickTrackOnTheBeat) {
    const double bpm = 120.0, first = 0.25;
    const std::vector<float> x = clicks(bpm, 20.0, first);
    LiveBeatTracker tracker(kRate, 512);
    std::vector<double> beats;
    // Each hop is heard as it is analysed: a beat is taken when it is due.
    for (size_t end = 512; end <= x.size(); end += 512) {
        tracker.process(x.data() + end - 512, 512, 1);
        if (!tracker.take_due(tracker.analysed_until()).empty()) {
            beats.push_back(end / double(kRate));
        }
    }
    std::vector<double> truth;
    for (double t = first; t < 20.0; t += 60.0 / bpm) truth.push_back(t);
    // Once locked on (after a few seconds), each beat comes within a hop of the click.
    std::vector<double> late(beats.begin(), beats.end()), lateTruth;
    late.erase(std::remove_if(late.begin(), late.end(), [](double t) { return t < 6.0; }),
               late.end());
    for (double t : truth) {
        if (t >= 6.0) lateTruth.push_back(t);
    }
    EXPECT_GE(fMeasure(late, lateTruth, 0.05), 0.9) << ::testing::PrintToString(late);
    EXPECT_NEAR(tracker.tempo(), bpm, 3.0);
}

// ---- The player: map beats on the heard position -----------------------------------------

namespace {

struct FiredBeat {
    double beat;   // the event's timestamp: the map beat's time
    double heard;  // the player's heard position when it fired
    double intensity;
};

struct PlayedBeats {
    std::vector<FiredBeat> fired;
    std::vector<MapBeat> map;
    double latency = 0.0;
};

PlayedBeats playAndCollect(const std::string& path, double avOffset, double seconds) {
    useDiskAudioDriver("beats.raw");
    PlayedBeats out;
    MP3Player player;
    std::mutex mutex;
    player.add_specific_event_callback([&](const AudioEvent& event) {
        if (event.type != BEAT) return;
        std::lock_guard<std::mutex> lock(mutex);
        out.fired.push_back({event.timestamp, player.get_heard_position(), event.intensity});
    });
    EXPECT_TRUE(player.load(path));
    const auto map = player.wait_for_beat_map();  // from the first moment on
    EXPECT_NE(map, nullptr);
    if (map) out.map = map->beats;
    player.set_av_offset(avOffset);
    player.play();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    out.latency = player.get_output_latency();
    player.stop();
    std::lock_guard<std::mutex> lock(mutex);
    return out;
}

}  // namespace

TEST(MapBeats, FireOnceEachWhenHeardAndLaterByTheAvOffset) {
    const std::string path = drumPattern("backbeat_rock").path;
    for (double offset : {0.0, 0.2}) {
        const PlayedBeats played = playAndCollect(path, offset, 3.0);
        EXPECT_GT(played.latency, 0.0);
        ASSERT_GE(played.fired.size(), 4u) << offset;
        std::vector<double> lateness;
        for (size_t i = 0; i < played.fired.size(); ++i) {
            const FiredBeat& f = played.fired[i];
            // Every map beat in order, none twice, none left out.
            ASSERT_LT(i, played.map.size());
            EXPECT_DOUBLE_EQ(f.beat, played.map[i].time) << i;
            EXPECT_DOUBLE_EQ(f.intensity, played.map[i].strength) << i;
            lateness.push_back(f.heard - offset - f.beat);
        }
        std::sort(lateness.begin(), lateness.end());
        EXPECT_GE(lateness.front(), -0.001) << "never before it is heard (offset " << offset << ")";
        EXPECT_LT(lateness[lateness.size() / 2], 0.016) << "median, offset " << offset;
    }
}

// Near the loop an offset reaches across it: earlier beats fire the next pass's first beats
// before the end, later ones the last beats after the start; every pass fires every beat once,
// in order.
TEST(MapBeats, AnOffsetReachesAcrossTheLoop) {
    // Beats 0.2 s after the start and 0.3 s before the end: both inside a 0.4-s offset.
    const std::string path = clickTrackWav("loop_clicks.wav", 120.0, 3.0, 0.2);
    for (double offset : {-0.4, 0.4}) {
        SCOPED_TRACE(offset);
        const PlayedBeats played = playAndCollect(path, offset, 7.0);
        ASSERT_GE(played.map.size(), 4u);
        ASSERT_LT(played.map.front().time, 0.4);
        ASSERT_GT(played.map.back().time, 3.0 - 0.4);
        ASSERT_GE(played.fired.size(), 2 * played.map.size());
        size_t at = 0;  // the map beat fired first
        while (at < played.map.size() && played.map[at].time != played.fired[0].beat) ++at;
        ASSERT_LT(at, played.map.size());
        for (const FiredBeat& fired : played.fired) {
            EXPECT_DOUBLE_EQ(fired.beat, played.map[at].time) << "heard at " << fired.heard;
            at = (at + 1) % played.map.size();
        }
    }
}

// --beats energy: no map is made, and the beats are the energy detector's.
TEST(MapBeats, EnergySourceMakesNoMap) {
    MP3Player player;
    player.set_beat_source(BeatSource::ENERGY);
    ASSERT_TRUE(player.load(drumPattern("backbeat_rock").path));
    EXPECT_EQ(player.wait_for_beat_map(), nullptr);
    EXPECT_STREQ(player.beat_source_name(), "energy detector");
}

// Offline, as render mode runs it: the map's beats replace the energy detector's where the
// map covers the track, and --beats energy leaves the energy detector's alone.
TEST(MapBeats, TheSourceDecidesWhichBeatsBecomeEvents) {
    const std::string path = drumPattern("backbeat_rock").path;
    for (BeatSource source : {BeatSource::AUTO, BeatSource::ENERGY}) {
        MP3Player player;
        player.set_beat_source(source);
        std::vector<double> events, frameBeats;
        player.add_specific_event_callback([&](const AudioEvent& event) {
            if (event.type == BEAT) events.push_back(event.timestamp);
        });
        player.add_event_callback([&](const AudioFeatures& features, double position) {
            if (features.beat_detected) frameBeats.push_back(position);
        });
        ASSERT_TRUE(player.load(path));
        const auto map = player.wait_for_beat_map();
        player.get_sample_count();  // the whole file decoded
        const int ticks = 375;      // 6 s of 16-ms ticks
        for (int k = 0; k < ticks; ++k) {
            player.analyze_frame_at(k * 0.016);
            player.fire_map_beats_until(k * 0.016);
        }
        if (source == BeatSource::ENERGY) {
            EXPECT_EQ(map, nullptr);
            EXPECT_GT(frameBeats.size(), 6u);
            EXPECT_EQ(events, frameBeats) << "every energy beat, and only those";
        } else {
            ASSERT_NE(map, nullptr);
            EXPECT_TRUE(frameBeats.empty()) << "the energy detector's beats stand down";
            std::vector<double> expected;
            for (const MapBeat& beat : map->beats) {
                if (beat.time <= (ticks - 1) * 0.016) expected.push_back(beat.time);
            }
            EXPECT_EQ(events, expected);
            EXPECT_NEAR(player.get_current_features().tempo, 120.0, 1.0);
            EXPECT_STREQ(player.beat_source_name(), "beat map");
        }
    }
}

// A click track on a capture device (SDL's disk driver reads it in real time): the causal
// tracker's beats fall on the clicks once it has locked on.
TEST(LiveBeats, CaptureFollowsAClickTrack) {
    const double bpm = 120.0, first = 0.2;
    const std::vector<float> mono = clicks(bpm, 12.0, first);
    std::vector<float> stereo;
    for (float v : mono) stereo.insert(stereo.end(), {v, v});
    const std::string input =
        writeFixture("capture_clicks.raw",
                     std::string(reinterpret_cast<const char*>(stereo.data()), stereo.size() * 4));
    useDiskAudioDriver("capture_played.raw");
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    MP3Player player;
    std::mutex mutex;
    std::vector<double> beats;
    player.add_specific_event_callback([&](const AudioEvent& event) {
        if (event.type != BEAT) return;
        std::lock_guard<std::mutex> lock(mutex);
        beats.push_back(event.timestamp);
    });
    ASSERT_TRUE(player.start_capture(""));
    for (int i = 0; i < 2000 && player.current_position < 10.0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_STREQ(player.beat_source_name(), "live beat tracker");
    EXPECT_NEAR(player.get_current_features().tempo, bpm, 3.0);
    player.stop();
    unsetenv("SDL_DISKAUDIOFILEIN");
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<double> late, truth;
    for (double t : beats) {
        if (t >= 5.0 && t < 9.5) late.push_back(t);
    }
    for (double t = first; t < 9.5; t += 60.0 / bpm) {
        if (t >= 5.0) truth.push_back(t);
    }
    // An event comes with the frame holding the beat: within a hop (11.6 ms) and a frame.
    EXPECT_GE(fMeasure(late, truth, 0.05), 0.85) << testing::PrintToString(beats);
}
