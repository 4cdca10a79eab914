// SPDX-License-Identifier: GPL-3.0-or-later
// --beats live on a played file: the analysis thread feeds the tracker, the playback thread
// fires its beats when they are heard, later by the A/V offset.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "tests/audio/drum_patterns.h"
#include "tests/audio/mp3_fixtures.h"

using namespace AudioAnalysis;

TEST(LiveBeats, APlayedFileGetsTheTrackersBeatsWhenHeardAndLaterByTheOffset) {
    const DrumPattern pattern = drumPattern("four_on_the_floor");
    for (double offset : {0.0, 0.15}) {
        SCOPED_TRACE(offset);
        useDiskAudioDriver("live_beats.raw");
        MP3Player player;
        player.set_beat_source(BeatSource::LIVE);
        struct Fired {
            double beat, heard;
            std::string source;
        };
        std::vector<Fired> fired;
        std::mutex mutex;
        player.add_specific_event_callback([&](const AudioEvent& event) {
            if (event.type != BEAT) return;
            std::lock_guard<std::mutex> lock(mutex);
            fired.push_back({event.timestamp, event.heard, event.source});
        });
        ASSERT_TRUE(player.load(pattern.path));
        EXPECT_EQ(player.wait_for_beat_map(), nullptr);  // no map is made for the tracker
        EXPECT_STREQ(player.beat_source_name(), "live beat tracker");
        player.set_av_offset(offset);
        player.play();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        player.stop();
        std::lock_guard<std::mutex> lock(mutex);
        size_t locked = 0;
        for (const Fired& f : fired) {
            EXPECT_EQ(f.source, "live");
            // Never before it is heard; once the tempo holds, on its time.
            EXPECT_GE(f.heard - offset, f.beat - 0.001) << f.beat;
            if (f.beat > 6.0 && f.heard - offset - f.beat < 0.02) ++locked;
        }
        EXPECT_GE(locked, 5u);
    }
}

namespace {

// The beats the tracker fires over a take fed hop by hop, each taken as soon as its hop is
// analysed (the sound is heard as it is analysed).
std::vector<double> liveBeatsOf(const DrumTake& take) {
    constexpr size_t kHop = 512;
    LiveBeatTracker tracker(44100, kHop);
    std::vector<double> fired;
    for (size_t h = 0; (h + 1) * kHop <= take.samples.size(); ++h) {
        tracker.process(take.samples.data() + h * kHop, kHop, 1);
        for (double beat : tracker.take_due(tracker.analysed_until())) fired.push_back(beat);
    }
    return fired;
}

std::vector<double> within(const std::vector<double>& times, double from, double to) {
    std::vector<double> kept;
    for (double t : times) {
        if (t >= from && t < to) kept.push_back(t);
    }
    return kept;
}

}  // namespace

// Grooves whose beats a tracker easily puts between the hits (the syncopated kick, the open
// hats on the off-beats) or at another pace (half-time, a 174 BPM two-step): from 5 s on,
// the beats fire where a listener taps.
TEST(LiveBeats, DrumGroovesEndOnTheTappedBeats) {
    struct Case {
        const char* groove;
        double bpm;
    };
    const Case cases[] = {{"syncopated", 100},        {"syncopated", 92}, {"syncopated", 128},
                          {"offbeat_open_hats", 120}, {"backbeat", 120},  {"backbeat", 174},
                          {"four_on_the_floor", 128}, {"swung", 110},     {"half_time", 98},
                          {"two_step", 174}};
    for (const Case& c : cases) {
        for (uint32_t seed : {7u, 1999u}) {
            const DrumTake take = drumTake(c.groove, c.bpm, seed);
            const std::vector<double> fired = within(liveBeatsOf(take), 5.0, 23.0);
            EXPECT_GE(fMeasure(fired, within(take.beats, 5.0, 23.0)), 0.9)
                << c.groove << " " << c.bpm << " seed " << seed;
        }
    }
}
