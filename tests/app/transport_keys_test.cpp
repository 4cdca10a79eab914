// SPDX-License-Identifier: GPL-3.0-or-later
// The first phase's keys with a real player, and Escape through the real window.

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/bridge/audio_bridge.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

// Runs one key through the transport handler and returns exactly what it printed, so an empty
// string means the key did nothing visible.
std::string press(unsigned char key) {
    testing::internal::CaptureStdout();
    transportKey(key);
    return testing::internal::GetCapturedStdout();
}

// Polls every 5 ms for at most 4000 rounds (about 20 s) and reports the final check, so a timeout
// gives false instead of failing here.
bool waitForPosition(double above) {
    for (int i = 0; i < 4000 && audio_player->current_position <= above; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return audio_player->current_position > above;
}

// Plays to /dev/null through the disk driver so no sound card is needed, and clears any earlier
// player so each test starts afresh.
void startPlayingSong() {
    useDiskAudioDriver("/dev/null");
    cleanupAudio();
    testing::internal::CaptureStdout();
    // A 3-second stereo tone at 44100 Hz; its length reappears as "3.00 seconds" in the info test.
    ASSERT_TRUE(initAudio(makeMp3("keys.mp3", "sine 440", 3.0, 44100, 2)));
    startAudioPlayback();
    ASSERT_TRUE(waitForPosition(0.0));  // the device is open: nothing more prints on its own
    // Throws away the loading and device messages so later captures hold only a key's own output.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(audioIsPlaying());
}

}  // namespace

TEST(Keys, SpaceTwicePausesThenResumes) {
    startPlayingSong();
    EXPECT_EQ(press(' '), "Audio paused\n");
    EXPECT_TRUE(audio_player->is_paused);
    EXPECT_EQ(press(' '), "Audio playing\n");
    EXPECT_FALSE(audio_player->is_paused);
    EXPECT_TRUE(audioIsPlaying());
    cleanupAudio();
}

TEST(Keys, StopThenRestartPlaysFromTheBeginning) {
    startPlayingSong();
    // Playing past 0.4 s first makes the later check below 0.4 s show that restart really went
    // back.
    ASSERT_TRUE(waitForPosition(0.4));
    EXPECT_NE(press('s').find("Audio stopped\n"), std::string::npos);
    EXPECT_FALSE(audioIsPlaying());
    // Restarting after a stop prints the device messages as well, so only the restart line is
    // searched for.
    EXPECT_NE(press('r').find("Audio restarted\n"), std::string::npos);  // the device reopens too
    EXPECT_TRUE(audioIsPlaying());
    ASSERT_TRUE(waitForPosition(0.05));
    EXPECT_LT(audio_player->current_position, 0.4);

    // While playing, restart now moves the music back too.
    ASSERT_TRUE(waitForPosition(0.6));
    EXPECT_EQ(press('r'), "Audio restarted\n");
    // 50 ms after restarting from past 0.6 s, a position under 0.45 s can only come from a jump
    // back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(audio_player->current_position, 0.45);
    cleanupAudio();
}

TEST(Keys, InfoPrintsTheFiveValuesAndHelpWorksWithoutAPlayer) {
    startPlayingSong();
    // Pausing freezes the position, so the value read for the expected text is the one the key
    // prints.
    audio_player->pause();
    AudioAnalysis::AudioFeatures features;  // as the engine's monitoring thread hands them over
    features.tempo = 121.25;
    features.energy = 0.5;
    features.bands.bass = 0.25;
    features.bands.mid = 0.125;
    features.bands.treble = 0.75;
    on_audio_event(features, 0.0);
    char expected[512];
    // The expected text fixes the rounding: 121.25 shows as 121.2 and 0.125 as 0.12.
    std::snprintf(
        expected, sizeof expected,
        "Audio Info:\n  File: %s\n  Position: %.2f / 3.00 seconds\n  Tempo: 121.2 BPM (%s)\n"
        "  Energy: 0.50\n  Bass: 0.25, Mid: 0.12, Treble: 0.75\n",
        current_mp3_file.c_str(), audio_player->current_position.load(),
        audio_player->beat_source_name());
    EXPECT_EQ(press('i'), expected);

    // With the player gone, help still prints, and every transport key, as well as uppercase 'S'
    // and the unknown 'x', prints nothing.
    cleanupAudio();
    const std::string help =
        "Audio Visualizer Controls:\n  SPACE - Play/Pause\n  S     - Stop\n  R     - Restart\n"
        "  I     - Show audio info\n  [ ]   - Beats 10 ms earlier / later\n"
        "  H     - Show this help\n  ESC   - Exit\n";
    EXPECT_EQ(press('h'), help);
    for (unsigned char key : {' ', 'i', 'r', 's', 'S', 'x'}) EXPECT_EQ(press(key), "") << key;
}

TEST(Keys, InfoNamesTheBeatSource) {
    // The energy source is named at once; under AUTO the name changes to the beat map only once
    // that map exists, hence the wait.
    setBeatOptions(AudioAnalysis::BeatSource::ENERGY, 0.0);
    startPlayingSong();
    EXPECT_NE(press('i').find(" BPM (energy detector)\n"), std::string::npos);
    setBeatOptions(AudioAnalysis::BeatSource::AUTO, 0.0);
    startPlayingSong();
    ASSERT_NE(audio_player->wait_for_beat_map(), nullptr);
    EXPECT_NE(press('i').find(" BPM (beat map)\n"), std::string::npos);
    cleanupAudio();
}

// [ and ] move the beats by 10 ms, within the option's range, with or without a player.
TEST(Keys, BracketsNudgeTheAvOffset) {
    // Starting at +980 ms, two presses reach +1000 and a third stays there, the top of the
    // option's range; no player exists yet.
    setBeatOptions(AudioAnalysis::BeatSource::AUTO, 980.0);
    auto nudge = [](unsigned char key) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(nudgeAvOffsetByKey(key));
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(nudge(']'), "A/V offset: +990 ms\n");
    EXPECT_EQ(nudge(']'), "A/V offset: +1000 ms\n");
    EXPECT_EQ(nudge(']'), "A/V offset: +1000 ms\n");
    setBeatOptions(AudioAnalysis::BeatSource::AUTO, 0.0);
    startPlayingSong();
    // With a player, the millisecond step reaches it in seconds: -10 ms becomes -0.01.
    EXPECT_EQ(nudge('['), "A/V offset: -10 ms\n");
    EXPECT_DOUBLE_EQ(audio_player->get_av_offset(), -0.01);
    EXPECT_EQ(nudge(']'), "A/V offset: +0 ms\n");
    EXPECT_DOUBLE_EQ(audio_player->get_av_offset(), 0.0);
    // Keys other than the brackets are refused.
    EXPECT_FALSE(nudgeAvOffsetByKey('i'));
    cleanupAudio();
}

TEST(Keys, PlayWithoutAFileSaysSo) {
    useDiskAudioDriver("/dev/null");
    cleanupAudio();
    current_mp3_file.clear();
    testing::internal::CaptureStdout();
    // Initialising with an empty path succeeds but leaves nothing to play, which space and 'r'
    // report.
    ASSERT_TRUE(initAudio(""));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(press(' '), "No audio loaded\n");
    EXPECT_EQ(press('r'), "No audio loaded\n");
    EXPECT_FALSE(audioIsPlaying());
    cleanupAudio();
}

// The real program playing a 5-second song through a device that keeps nothing.
static std::unique_ptr<RunningProcess> launchPlayingProgram() {
    const std::string song = makeMp3("escape.mp3", "sine 440", 5.0, 44100, 2);
    ProcessOptions options;
    // The disk driver writing to /dev/null lets the real binary open a device on a machine without
    // sound.
    options.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
    auto program =
        std::make_unique<RunningProcess>(std::vector<std::string>{TAVORINE_BINARY, song}, options);
    // The help text and then the device message show that the window and audio are up before a
    // test acts.
    EXPECT_TRUE(program->waitForOutput("ESC   - Exit", 30)) << program->output();
    EXPECT_TRUE(program->waitForOutput("Audio opened: ", 10)) << program->output();
    return program;
}

// Escape stops the engine's threads before the process ends.
TEST(Keys, EscapeInTheWindowStopsThePlayerAndExitsWithZero) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    std::unique_ptr<RunningProcess> program = launchPlayingProgram();
    std::string window =
        shellOutput("timeout 20 xdotool search --sync --name '^Tavorine$' | head -n1");
    // The window id is pasted into the next shell command, so the newline from the pipeline is
    // trimmed off.
    while (!window.empty() && std::isspace(static_cast<unsigned char>(window.back())))
        window.pop_back();
    ASSERT_FALSE(window.empty());
    shellOutput("xdotool windowfocus --sync " + window + " key Escape");
    const ProcessResult result = program->finish(20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const size_t escape = result.output.find("ESC pressed - exiting program\n");
    ASSERT_NE(escape, std::string::npos) << result.output;
    // Searching from the Escape line's offset requires the player's stop messages to come after
    // it.
    EXPECT_NE(result.output.find("Stopping MP3 player...\nMP3 player stopped.\n", escape),
              std::string::npos)
        << result.output;
}

TEST(Keys, TerminationSignalEndsThePlayingProgram) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    std::unique_ptr<RunningProcess> program = launchPlayingProgram();
    // The process must end within 20 s and by that very signal, not by a normal exit.
    kill(program->pid(), SIGTERM);
    const ProcessResult result = program->finish(20);
    EXPECT_FALSE(result.timedOut) << "SIGTERM was swallowed";
    EXPECT_EQ(result.signal, SIGTERM);
}
