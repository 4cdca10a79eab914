// SPDX-License-Identifier: GPL-3.0-or-later
// The audio bridge: start-up of the one player, the levels, beats and beat latch handed to the
// tick as one frame.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/bridge/audio_bridge.h"
#include "app/options/command_line.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

using Access = AudioAnalysis::MP3PlayerTestAccess;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests share the bridge's globals, so each starts here. The player is cleaned up, the loaded name
// cleared, and one frame taken to drop queued beats and the latch.
void resetBridge() {
    cleanupAudio();
    current_mp3_file.clear();
    takeAudioFrame();  // nothing pending, nothing latched
}

}  // namespace

TEST(Bridge, InitAudioOutcomes) {
    // Set before any initAudio in these tests.
    useDiskAudioDriver("/dev/null");
    const std::string song = makeMp3("song.mp3", "sine 440", 1.0, 44100, 1);
    const std::string loud = makeMp3("LOUD.MP3", "sine 440", 1.0, 44100, 1);
    const std::string missing = fixtureDirectory() + "/missing.mp3";
    const std::string wav =
        makeFixture("song.wav", "sox -n -r 8000 -c 1 -b 16 \"$OUT\" synth 1 sine 440");
    // Content decides the format and the extension only draws a warning. WAV bytes named .flac
    // load as WAV with a warning; MP3 bytes named .ogg load as MP3 with one. A missing file can
    // only be named by its extension, as FLAC.
    const std::string wavAsFlac = writeFixture("wave.flac", readBytes(wav));
    const std::string mp3AsOgg = writeFixture("song.ogg", readBytes(song));
    const std::string missingFlac = fixtureDirectory() + "/missing.flac";
    struct Case {
        std::string path;
        bool result;
        std::string message;
        std::string loadedFile;
    };
    // The upper-case .MP3 still draws the warning. An empty path succeeds with no file loaded.
    const Case cases[] = {
        {song, true, "Loaded MP3: " + song + " (Duration: 1.00s)\n", song},
        {loud, true, "Warning: File might not be an MP3: " + loud + "\n", loud},
        {missing, false, "Failed to load MP3 file: " + missing + "\n", ""},
        // Other formats are named by their content, else by their name.
        {wav, true, "Loaded WAV: " + wav + " (Duration: 1.00s)\n", wav},
        {wavAsFlac, true, "Warning: File might not be a WAV: " + wavAsFlac + "\n", wavAsFlac},
        {mp3AsOgg, true, "Warning: File might not be an MP3: " + mp3AsOgg + "\n", mp3AsOgg},
        {missingFlac, false, "Failed to load FLAC file: " + missingFlac + "\n", ""},
        // No file at all: the load says why, with no guess at a format first.
        {fixtureDirectory(), false, "Failed to load MP3 file: " + fixtureDirectory() + "\n", ""},
        {"", true, "Audio system initialized (no file loaded)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        resetBridge();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(initAudio(c.path), c.result);
        const std::string printed = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // A file named as what it holds draws no warning.
        EXPECT_EQ(printed.find("might not be") != std::string::npos,
                  c.message.rfind("Warning", 0) == 0)
            << printed;
        // current_mp3_file and is_loaded follow only a successful load. initAudio never starts
        // playback.
        ASSERT_NE(audio_player, nullptr);  // a player exists even when the file failed
        EXPECT_EQ(current_mp3_file, c.loadedFile);
        EXPECT_EQ(audio_player->is_loaded(), !c.loadedFile.empty());
        EXPECT_FALSE(audio_player->is_playing);  // main starts playback
    }
    resetBridge();
}

TEST(Bridge, PlaybackThatCannotStartLeavesThePicturesRunningSilently) {
    useDiskAudioDriver("/dev/null");
    resetBridge();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(initAudio(makeMp3("song.mp3", "sine 440", 1.0, 44100, 1)));
    // Makes the player's next thread start fail, so startAudioPlayback takes its fallback path.
    Access::failThreadStart(*audio_player, 1);
    // Standard error is captured only from here, so just the playback start's errors are checked.
    // Standard output also holds the load message from initAudio.
    testing::internal::CaptureStderr();
    startAudioPlayback();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(errors.find("Failed to start audio thread: "), std::string::npos) << errors;
    EXPECT_NE(printed.find("Audio playback failed, continuing without audio\n"), std::string::npos)
        << printed;
    EXPECT_FALSE(audioIsPlaying());  // the tick applies no audio modulation
    resetBridge();
}

TEST(Bridge, ConfiguresThePlayerForTheVisualizer) {
    useDiskAudioDriver("/dev/null");
    resetBridge();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(initAudio(""));
    testing::internal::GetCapturedStdout();
    const AudioAnalysis::AnalysisParams& p = Access::analysisParams(*audio_player);
    // 0.4000000059604645 and 0.6000000238418579 are the doubles nearest the floats 0.4f and 0.6f.
    // Exact equality holds because these thresholds pass through float, while 0.3 and 0.2 compare
    // as plain doubles. The hop is half the 1024-sample window.
    EXPECT_EQ(p.beat_detection.threshold, 0.4000000059604645);
    EXPECT_EQ(p.beat_detection.max_bpm, 200.0);
    EXPECT_EQ(p.beat_detection.min_bpm, 60.0);
    EXPECT_EQ(p.beat_detection.window_size, 1024);
    EXPECT_EQ(p.beat_detection.hop_size, 512);
    EXPECT_EQ(p.energy_threshold, 0.6000000238418579);
    EXPECT_EQ(p.dynamics_threshold, 0.3);
    EXPECT_EQ(p.spectral_change_threshold, 0.2);
    EXPECT_EQ(p.callback_interval_ms, 30);
    EXPECT_TRUE(p.enable_continuous_callbacks && p.enable_mfcc && p.enable_frequency_bands &&
                p.enable_harmonic_analysis);
    // The beat detector's own max_bpm must agree with the analysis params.
    EXPECT_EQ(Access::beatParams(*audio_player).max_bpm, 200.0);
    resetBridge();
}

// The gain before the analysis: fixed by --gain, automatic with --auto-gain and for a capture,
// none for a file otherwise.
TEST(Bridge, TheCommandLineSetsTheGainBeforeTheAnalysis) {
    using AudioAnalysis::GainMode;
    // The cases show that --gain wins over capture, capture forces automatic gain, and a file with
    // neither gets none.
    useDiskAudioDriver("/dev/null");
    struct Case {
        bool capture, autoGain, hasGain;
        GainMode mode;
    };
    for (Case c : {Case{false, false, false, GainMode::OFF},
                   {false, true, false, GainMode::AUTOMATIC},
                   {true, false, false, GainMode::AUTOMATIC},
                   {true, false, true, GainMode::FIXED},
                   {false, false, true, GainMode::FIXED}}) {
        resetBridge();
        CommandLine commandLine;
        commandLine.capture = c.capture;
        commandLine.autoGain = c.autoGain;
        commandLine.hasGain = c.hasGain;
        commandLine.gainDb = -12.5;
        // Set before initAudio so the new player takes it. The fixed −12.5 dB is checked only
        // where hasGain is set.
        setAnalysisGain(commandLine);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(initAudio(""));
        testing::internal::GetCapturedStdout();
        const AudioAnalysis::GainSettings gain = audio_player->gain().settings();
        EXPECT_EQ(gain.mode, c.mode) << c.capture << c.autoGain << c.hasGain;
        if (c.hasGain) {
            EXPECT_EQ(gain.fixed_db, -12.5);
        }
    }
    // Restores the default because this setting outlives the test.
    setAnalysisGain(CommandLine{});
    resetBridge();
}

// --av-offset is given in milliseconds and the engine counts in seconds; [ and ] move it by
// whole steps from there.
TEST(Bridge, TheAvOffsetReachesTheEngineInSeconds) {
    // Milliseconds divide by 1000, and each key press moves the offset by 0.010 s. For example,
    // −250 ms becomes −0.250 s, then ] gives −0.240. 1000 ms stays at 1.0 after ], so ] does not
    // go past it. 0 ms with [ gives −0.010.
    useDiskAudioDriver("/dev/null");
    struct Case {
        const char* offsetMs;
        double engineSeconds;
        unsigned char key;  // pressed afterwards; 0 for none
        double afterKeySeconds;
    };
    for (Case c : {Case{"40", 0.040, 0, 0.040},
                   {"-250", -0.250, ']', -0.240},
                   {"1000", 1.0, ']', 1.0},
                   {"0", 0.0, '[', -0.010}}) {
        SCOPED_TRACE(c.offsetMs);
        resetBridge();
        // Built from writable arrays because parseCommandLine takes char**. std::string::data() is
        // writable since C++17, and the trailing nullptr matches a real argv.
        char name[] = "tavorine", option[] = "--av-offset";
        std::string value = c.offsetMs;
        char* argv[] = {name, option, value.data(), nullptr};
        CommandLine commandLine;
        // The parse of these arguments must return -1.
        ASSERT_EQ(parseCommandLine(3, argv, commandLine), -1);
        // Applied before initAudio so the new player starts with this offset.
        setBeatOptions(beatSourceOf(commandLine), commandLine.avOffsetMs);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(initAudio(""));
        EXPECT_DOUBLE_EQ(audio_player->get_av_offset(), c.engineSeconds);
        if (c.key != 0) {
            EXPECT_TRUE(nudgeAvOffsetByKey(c.key));
        }
        testing::internal::GetCapturedStdout();
        // Compared within 1e-12 because −0.25 + 0.01 is not exact in binary.
        EXPECT_NEAR(audio_player->get_av_offset(), c.afterKeySeconds, 1e-12);
    }
    // Restores the defaults for the tests that follow.
    setBeatOptions(AudioAnalysis::BeatSource::AUTO, 0.0);
    resetBridge();
}

TEST(Bridge, ContinuousCallbackCopiesTheFeaturesAndLatchesABeatUntilTheNextFrame) {
    resetBridge();
    AudioAnalysis::AudioFeatures f;
    f.bands.bass = 0.5;
    f.bands.mid = 0.25;
    f.bands.treble = 0.125;
    f.energy = 0.3;
    f.tempo = 128.0;
    f.beat_detected = true;
    // Two feature updates before one take: the levels come from the later one (energy 0.1), and
    // the beat flag from the earlier one stays latched.
    on_audio_event(f, 1.0);
    f.beat_detected = false;
    f.energy = 0.1;
    on_audio_event(f, 1.03);
    const AudioFrame frame = takeAudioFrame();
    EXPECT_EQ(frame.bass, 0.5f);
    EXPECT_EQ(frame.mid, 0.25f);
    EXPECT_EQ(frame.treble, 0.125f);
    EXPECT_EQ(frame.energy, 0.1f);
    EXPECT_EQ(frame.tempo, 128.0f);
    EXPECT_TRUE(frame.beatHeard);  // a later frame without the flag does not clear it
    // beats stays empty because only on_beat_detected queues beats.
    EXPECT_TRUE(frame.beats.empty());
    EXPECT_FALSE(frame.playing);
    // Taking a frame clears the latch but keeps the last levels.
    const AudioFrame next = takeAudioFrame();
    EXPECT_FALSE(next.beatHeard) << "the latch is the taken frame's";
    EXPECT_EQ(next.energy, 0.1f) << "the levels stay until new features come";
    // Levels can also be read without taking a frame, and they still match the last update.
    const AudioLevels levels = readAudioLevels();
    EXPECT_EQ(levels.tempo, 128.0f);
    EXPECT_EQ(levels.treble, 0.125f);
}

TEST(Bridge, BeatsWaitForTheNextFrameAndOtherEventsAreIgnored) {
    resetBridge();
    AudioAnalysis::AudioEvent event;
    event.type = AudioAnalysis::ENERGY_PEAK;
    event.intensity = 0.9;
    // An ENERGY_PEAK neither queues a beat nor sets the latch; only BEAT events do.
    on_beat_detected(event);
    AudioFrame frame = takeAudioFrame();
    EXPECT_FALSE(frame.beatHeard);
    EXPECT_TRUE(frame.beats.empty());
    event.type = AudioAnalysis::BEAT;
    event.intensity = 0.5;
    on_beat_detected(event);
    event.intensity = 0.75;
    on_beat_detected(event);
    frame = takeAudioFrame();
    EXPECT_TRUE(frame.beatHeard);
    // Each take drains the queue, so the next frame sees no beat twice.
    EXPECT_EQ(frame.beats, (std::vector<float>{0.5f, 0.75f}));  // oldest first
    frame = takeAudioFrame();
    EXPECT_FALSE(frame.beatHeard);
    EXPECT_TRUE(frame.beats.empty()) << "each beat reaches one frame only";

    // After 1000 beats with no take in between, one frame carries 32 of them.
    for (int i = 0; i < 1000; ++i) on_beat_detected(event);  // a main thread that stopped taking
    frame = takeAudioFrame();
    EXPECT_EQ(frame.beats.size(), 32u);
    EXPECT_TRUE(frame.beatHeard);
}

// The engine's threads store while the main thread takes: every beat reaches at most one
// frame, and a frame sees whole values (run under ThreadSanitizer with the threads label).
TEST(Bridge, FramesTakenWhileTheEngineStoresSeeEachBeatOnce) {
    resetBridge();
    // Both tests below rely on bass equalling treble from the very first frame, so this store
    // comes first.
    on_audio_event(AudioAnalysis::AudioFeatures{}, 0.0);  // equal levels from the start
    constexpr int kBeats = 2000;
    std::atomic<bool> done{false};
    std::thread engine([&] {
        AudioAnalysis::AudioEvent beat;
        beat.type = AudioAnalysis::BEAT;
        beat.intensity = 0.25;
        AudioAnalysis::AudioFeatures f;
        for (int i = 0; i < kBeats; ++i) {
            on_beat_detected(beat);
            // Each store sets bass, mid and treble to one value, alternating 0 and 0.5. A frame
            // mixing two stores would show bass ≠ treble.
            f.bands.bass = f.bands.mid = f.bands.treble = (i % 2) ? 0.5 : 0.0;
            on_audio_event(f, i * 0.001);
        }
        done = true;
    });
    size_t taken = 0;
    // done is read before the take, so one more take always follows the engine's last store and
    // drains whatever it left.
    for (bool last = false; !last;) {
        last = done;
        const AudioFrame frame = takeAudioFrame();
        EXPECT_LE(frame.beats.size(), 32u);
        for (float beat : frame.beats) EXPECT_EQ(beat, 0.25f);
        EXPECT_EQ(frame.bass, frame.treble) << "levels from one store";
        if (!frame.beats.empty()) {
            EXPECT_TRUE(frame.beatHeard);
        }
        taken += frame.beats.size();
    }
    engine.join();
    EXPECT_GT(taken, 0u);
    // Beats can be dropped when the engine outruns the taker, since a frame holds at most 32. The
    // total therefore need not reach kBeats, but must never exceed it.
    EXPECT_LE(taken, static_cast<size_t>(kBeats));
    EXPECT_TRUE(takeAudioFrame().beats.empty());
}
