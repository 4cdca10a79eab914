// SPDX-License-Identifier: GPL-3.0-or-later
// --beats live on a played file: the analysis thread feeds the tracker, the playback thread
// fires its beats when they are heard, later by the A/V offset.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
