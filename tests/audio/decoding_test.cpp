// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file decoding: samples against the reference decoder, stream facts, bad input.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "audio/sample_sources.h"
#include "common/log.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"
#include "tests/support/process.h"

using AudioAnalysis::MP3Player;
using Access = AudioAnalysis::MP3PlayerTestAccess;

namespace {

// One encoded fixture: file name, sox synth arguments, the rate and channel count it is made at,
// and the lame options that choose constant or variable bit rate and tags.
struct StreamCase {
    const char* name;
    const char* synth;
    int rate;
    int channels;
    const char* lame;
};

// Constant and variable bit rates, mono and stereo, three sample rates, and one file that opens
// with an ID3v2 tag, so each decoding test that walks this table sees every layout.
const StreamCase kStreams[] = {
    {"stereo44_cbr.mp3", "sine 440 sine 660", 44100, 2, "-b 128"},
    {"mono22_vbr.mp3", "sine 300", 22050, 1, "-V 4"},
    {"stereo48_vbr.mp3", "square 110 sine 2000", 48000, 2, "-V 2"},
    {"mono44_id3.mp3", "sine 1000", 44100, 1, "-b 96 --id3v2-only --tt Title --ta Artist"},
};

// Binary mode keeps the bytes exact for splicing and cutting; a path that cannot be opened yields
// an empty string, as the iterator is at its end at once.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exact equality, not a tolerance: each float must equal the reference's 16-bit sample scaled by
// 2^-15, so 16384 must read as 0.5f and -32768 as -1.0f. An ASSERT here returns from this helper
// only, and the calling test goes on to its next check.
void expectSamplesEqualReference(const MP3Player& player, const std::vector<int16_t>& reference) {
    const std::vector<float>& data = Access::audioData(player);
    ASSERT_EQ(data.size(), reference.size());
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(data[i], static_cast<float>(reference[i]) * 3.0517578125e-05f) << "sample " << i;
    }
}

}  // namespace

// SCOPED_TRACE puts the fixture name on any failure inside the loop; the duration may miss 1.5 s
// by up to 30 ms.
TEST(Decoding, SamplesMatchTheReferenceDecoderForEveryLayout) {
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        const std::string path = makeMp3(c.name, c.synth, 1.5, c.rate, c.channels, c.lame);
        MP3Player player;
        ASSERT_TRUE(player.load(path));
        EXPECT_TRUE(player.is_loaded());
        expectSamplesEqualReference(player, referenceSamples(path));
        EXPECT_EQ(Access::channels(player), static_cast<uint64_t>(c.channels));
        EXPECT_EQ(Access::sampleRate(player), c.rate);
        EXPECT_NEAR(player.duration, 1.5, 0.03);
        EXPECT_EQ(Access::currentFile(player), path);
    }
}

// The closing lines come once the decoder thread has read the whole file, after the others.
TEST(Decoding, PrintsFormatLengthAndCountsInOrder) {
    const std::string path = makeMp3("stereo44_cbr.mp3", "sine 440 sine 660", 1.5, 44100, 2);
    MP3Player player;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(player.load(path));
    // Blocks until the decoder thread has read the whole file, so the closing lines are already in
    // the captured output when it is read.
    player.wait_until_decoded(SIZE_MAX);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t samples = Access::audioData(player).size();
    // Each search starts where the previous line ended, so the lines must come in this order, with
    // other text allowed between them.
    size_t from = 0;
    // Nothing was playing, so nothing is stopped: no stop lines.
    EXPECT_EQ(out.find("Stopping MP3 player"), std::string::npos) << out;
    // The expected byte count is twice the sample count, two bytes per decoded sample, and
    // conversion keeps one float per sample.
    for (const std::string& line : {std::string("MP3 Format: 44100Hz, 2 channels, encoding=208\n"),
                                    std::string("MP3 Duration: 1.5 seconds\nReading MP3 data...\n"),
                                    "Read " + std::to_string(samples * 2) + " bytes, " +
                                        std::to_string(samples) + " samples\n",
                                    "Converted to " + std::to_string(samples) + " float samples\n",
                                    std::string("Sample rate: 44100Hz, Channels: 2\n")}) {
        const size_t at = out.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << out;
        from = at + line.size();
    }
}

TEST(Decoding, AFileCutInTheMiddleOfAFrameKeepsWhatDecodes) {
    const std::string whole = makeMp3("stereo44_cbr.mp3", "sine 440 sine 660", 1.5, 44100, 2);
    const std::string bytes = fileBytes(whole);
    // Keeps the first half of the bytes plus 211, so the data stops partway through the stream
    // rather than at its end.
    const std::string cut = writeFixture("cut.mp3", bytes.substr(0, bytes.size() / 2 + 211));
    MP3Player player;
    ASSERT_TRUE(player.load(cut));
    const std::vector<int16_t> full = referenceSamples(whole);
    const std::vector<float>& data = Access::audioData(player);
    // More than a third and less than all of the whole file's samples, and below they must be an
    // exact prefix of the whole file's reference decode.
    ASSERT_GT(data.size(), full.size() / 3);
    ASSERT_LT(data.size(), full.size());
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(data[i], static_cast<float>(full[i]) * 3.0517578125e-05f) << "sample " << i;
    }
}

// The decoder converts a later stream of another rate and layout to the format forced at the
// start, so the change costs nothing and the whole file plays in one format.
TEST(Decoding, ALaterStreamOfAnotherFormatIsConvertedToTheFirst) {
    const std::string first = makeMp3("stereo44_cbr.mp3", "sine 440 sine 660", 1.5, 44100, 2);
    const std::string second = makeMp3("mono22_vbr.mp3", "sine 300", 1.5, 22050, 1, "-V 4");
    // A 44.1 kHz stereo stream followed directly by a 22.05 kHz mono one, in a single file.
    const std::string joined = writeFixture("joined.mp3", fileBytes(first) + fileBytes(second));
    MP3Player player;
    // Whatever the decoder reports on stderr about the second stream is swallowed, not checked.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(player.load(joined));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Access::sampleRate(player), 44100);
    EXPECT_EQ(Access::channels(player), 2u);
    // 3.0 s of 44.1 kHz stereo shows that the second 1.5 s came through at the first stream's rate
    // and channel count.
    EXPECT_NEAR(Access::audioData(player).size() / (44100.0 * 2), 3.0, 0.1);
    const std::vector<int16_t> reference = referenceSamples(first);
    const std::vector<float>& data = Access::audioData(player);
    // Only the first half of the first stream's reference samples is compared exactly; the rest is
    // checked through the total length above.
    for (size_t i = 0; i < reference.size() / 2; ++i) {
        ASSERT_EQ(data[i], static_cast<float>(reference[i]) * 3.0517578125e-05f) << "sample " << i;
    }
}

TEST(Decoding, APathWithSpacesLoads) {
    const std::string path = makeMp3("my song.mp3", "sine 500", 0.5, 44100, 1);
    MP3Player player;
    EXPECT_TRUE(player.load(path));
}

TEST(Decoding, BadInputFailsWithAMessageAndKeepsThePreviousFile) {
    // A fixed seed gives the same noise bytes on every run.
    std::mt19937 rng(7);
    std::string noise(20000, '\0');
    for (char& byte : noise) byte = static_cast<char>(rng());
    // A directory and a named pipe both carry the .mp3 extension, so the name alone cannot make
    // them look playable.
    shellOutput("mkdir -p '" + fixtureDirectory() + "/folder.mp3'");
    shellOutput("mkfifo '" + fixtureDirectory() + "/pipe.mp3'");
    struct BadCase {
        std::string path;
        std::string message;
    };
    // Each bad path with the text its failure must print; the two noise cases match only the fixed
    // opening of the message.
    const BadCase cases[] = {
        {fixtureDirectory() + "/missing.mp3", "Failed to open audio file: " + fixtureDirectory() +
                                                  "/missing.mp3 (No such file or directory)\n"},
        {writeFixture("empty.mp3", ""),
         "Not an audio file (it is empty): " + fixtureDirectory() + "/empty.mp3\n"},
        {writeFixture("noise.mp3", noise), "Not an audio file that can be played: "},
        {writeFixture("id3_then_noise.mp3",
                      std::string("ID3\x04\0\0\0\0\0\x10", 10) + std::string(16, 'x') + noise),
         "Not an audio file that can be played: "},
        {fixtureDirectory() + "/folder.mp3",
         "Failed to open audio file: " + fixtureDirectory() + "/folder.mp3 (it is a directory)\n"},
        // Opening a pipe would wait for a writer that never comes.
        {fixtureDirectory() + "/pipe.mp3",
         "Failed to open audio file: " + fixtureDirectory() +
             "/pipe.mp3 (it is a named pipe (FIFO), not a file)\n"},
    };

    // A good file is loaded first; every failed load must leave its samples, duration, rate and
    // path unchanged.
    const std::string good = makeMp3("mono22_vbr.mp3", "sine 300", 1.5, 22050, 1, "-V 4");
    MP3Player player;
    ASSERT_TRUE(player.load(good));
    // Copied rather than referenced, so any change to the player's samples shows up in the
    // comparison.
    const std::vector<float> before = Access::audioData(player);
    const double durationBefore = player.duration;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.load(c.path));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(Access::audioData(player) == before);
        EXPECT_EQ(player.duration, durationBefore);
        EXPECT_EQ(Access::sampleRate(player), 22050);
        EXPECT_EQ(Access::currentFile(player), good);
    }
}

// A quiet terminal keeps the failure and drops the progress lines; a verbose one adds the
// decode and beat map figures.
TEST(Decoding, TheLogLevelDecidesWhichLoadLinesShow) {
    const std::string good = makeMp3("stereo44_cbr.mp3", "sine 440 sine 660", 1.5, 44100, 2);
    const LogLevel saved = logLevel();
    struct Case {
        LogLevel level;
        bool progress, figures;
    };
    for (Case c : {Case{LogLevel::Quiet, false, false},
                   {LogLevel::Normal, true, false},
                   {LogLevel::Verbose, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.level));
        setLogLevel(c.level);
        MP3Player player;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(player.load(good));
        // Both waits make sure that lines printed after load returns are in the captured text
        // before it is read.
        player.wait_until_decoded(SIZE_MAX);
        player.wait_for_beat_map();
        // The failure goes to stderr at every level, Quiet included.
        EXPECT_FALSE(player.load(fixtureDirectory() + "/missing.mp3"));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(err.find("Failed to open audio file: "), std::string::npos) << err;
        EXPECT_EQ(out.find("Reading MP3 data...\n") != std::string::npos, c.progress) << out;
        EXPECT_EQ(out.find("Decoded 1.5 s of MP3 in ") != std::string::npos, c.figures) << out;
        EXPECT_EQ(out.find("Beat map: ") != std::string::npos, c.figures) << out;
    }
    setLogLevel(saved);
}

// A failed load into a fresh player leaves nothing loaded, so play refuses and nothing starts.
TEST(Decoding, NothingLoadedMeansNoPlay) {
    MP3Player player;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.load("/nonexistent/file.mp3"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(player.is_loaded());
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.is_playing);
}

// Too long for the memory there is: one message with the figures compared instead of being
// killed half-way, and the player carries on with what it had.
TEST(Decoding, AFileTooLargeForTheAvailableMemoryIsRefusedWithBothFigures) {
    const std::string good = makeMp3("mono22_vbr.mp3", "sine 300", 1.5, 22050, 1, "-V 4");
    const std::string large = makeMp3("stereo44_cbr.mp3", "sine 440 sine 660", 1.5, 44100, 2);
    // Playback opens SDL's disk driver writing to /dev/null, so play below needs no sound
    // hardware.
    useDiskAudioDriver("/dev/null");
    MP3Player player;
    ASSERT_TRUE(player.load(good));
    // The message reports 0.0 MB usable out of 280.0 MB, so even a file whose samples need 0.5 MB
    // is refused.
    Access::setAvailableMemory(player, 280000000);  // less than the margin alone
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.load(large));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Not enough memory for " + large +
                       ": its samples need 0.5 MB, but only 0.0 MB of the 280.0 MB available can "
                       "go to them\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Access::currentFile(player), good);
    // The earlier file is still loaded and still plays after the refusal.
    EXPECT_TRUE(player.play());
    player.stop();

    // With 8 GB the same file loads, so the refusal came from the memory figure alone.
    Access::setAvailableMemory(player, 8000000000);
    EXPECT_TRUE(player.load(large));
}

TEST(Decoding, ProgressLineShowsShareAndSpeed) {
    struct Case {
        double decoded, total, elapsed;
        const char* line;
    };
    // 600 of 3600 s is 16.7%, shown as 17%, at 600/1.5 = 400x; an unknown total of 0 shows the
    // seconds decoded instead, 90 s at 90/2 = 45x.
    for (Case c : {Case{600.0, 3600.0, 1.5, "Decoding: 17% (400.0x real time)"},
                   {3600.0, 3600.0, 9.0, "Decoding: 100% (400.0x real time)"},
                   {90.0, 0.0, 2.0, "Decoding: 90 s (45.0x real time)"}}) {
        EXPECT_EQ(AudioAnalysis::format_decode_progress(c.decoded, c.total, c.elapsed), c.line);
    }
}
