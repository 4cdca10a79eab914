// SPDX-License-Identifier: GPL-3.0-or-later
// WAV, FLAC, Ogg Vorbis and Opus through libsndfile, and the decoder chosen by content.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

using AudioAnalysis::MP3Player;
using Access = AudioAnalysis::MP3PlayerTestAccess;

namespace {

// One synthesized fixture and what loading it must report: rate, channel count, printed format
// line, and how far its samples may sit from a reference decode.
struct FormatCase {
    const char* name;
    const char* command;  // writes $OUT
    int rate;
    int channels;
    // Text that must appear in the captured load output.
    const char* formatLine;
    bool ffmpegReference;  // sox cannot read Opus
    float tolerance;       // lossy codecs: the reference decoder rounds its own way
};

// Opus files are made by ffmpeg from a WAV that sox synthesizes.
#define OPUS_FROM(CHANNELS, SYNTH)                                                        \
    "sox -n -r 48000 -c " CHANNELS " -b 16 \"$OUT.wav\" synth " SYNTH                     \
    " && ffmpeg -loglevel error -y -i \"$OUT.wav\" -c:a libopus -b:a 96k \"$OUT\" && rm " \
    "\"$OUT.wav\""

// Covers 16-bit, 24-bit and float samples, rates from 8 kHz to 192 kHz, one to eight channels, and
// the two Ogg lossy codecs; each command makes one second, which the duration check relies on.
const FormatCase kFormats[] = {
    {"wav16_stereo44.wav", "sox -n -r 44100 -c 2 -b 16 \"$OUT\" synth 1 sine 440 sine 660", 44100,
     2, "WAV Format: 44100Hz, 2 channels", false, 0.0f},
    {"wavfloat_mono48.wav",
     "sox -n -r 48000 -c 1 -e floating-point -b 32 \"$OUT\" synth 1 sine 300-3000 gain -3", 48000,
     1, "WAV Format: 48000Hz, 1 channels", false, 0.0f},
    {"wav16_8ch_8k.wav", "sox -n -r 8000 -c 8 -b 16 \"$OUT\" synth 1 sine 300 sine 500", 8000, 8,
     "WAV Format: 8000Hz, 8 channels", false, 0.0f},
    {"flac16_stereo96.flac",
     "sox -n -r 96000 -c 2 -b 16 \"$OUT\" synth 1 square 110 sine 2000 gain -6", 96000, 2,
     "FLAC Format: 96000Hz, 2 channels", false, 0.0f},
    {"flac24_mono22.flac", "sox -n -r 22050 -c 1 -b 24 \"$OUT\" synth 1 sine 500", 22050, 1,
     "FLAC Format: 22050Hz, 1 channels", false, 0.0f},
    {"flac24_stereo192.flac", "sox -n -r 192000 -c 2 -b 24 \"$OUT\" synth 1 sine 1000 sine 5000",
     192000, 2, "FLAC Format: 192000Hz, 2 channels", false, 0.0f},
    {"vorbis_stereo44.ogg", "sox -n -r 44100 -c 2 \"$OUT\" synth 1 sine 440 sine 880", 44100, 2,
     "Ogg Vorbis Format: 44100Hz, 2 channels", false, 1e-4f},
    {"vorbis_mono22.ogg", "sox -n -r 22050 -c 1 \"$OUT\" synth 1 sine 300", 22050, 1,
     "Ogg Vorbis Format: 22050Hz, 1 channels", false, 1e-4f},
    {"opus_stereo48.opus", OPUS_FROM("2", "1 sine 440 sine 660"), 48000, 2,
     "Opus Format: 48000Hz, 2 channels", true, 1e-3f},
    {"opus_mono48.opus", OPUS_FROM("1", "1 sine 300-3000"), 48000, 1,
     "Opus Format: 48000Hz, 1 channels", true, 1e-3f},
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string formatFixture(const FormatCase& c) {
    return makeFixture(c.name, c.command);
}

// Finds a case by file name so other tests reuse the same fixture commands; an unknown name
// throws.
const FormatCase& formatNamed(const std::string& name) {
    for (const FormatCase& c : kFormats) {
        if (name == c.name) return c;
    }
    throw std::runtime_error("no format case " + name);
}

// Largest difference between the player's samples and the reference, over the reference's
// length; the sizes must agree.
float largestDifference(const std::vector<float>& decoded, const std::vector<float>& reference) {
    EXPECT_EQ(decoded.size(), reference.size());
    float largest = 0.0f;
    for (size_t i = 0; i < std::min(decoded.size(), reference.size()); ++i) {
        largest = std::max(largest, std::fabs(decoded[i] - reference[i]));
    }
    return largest;
}

// Captures stdout and stderr around the load and joins them, so a message is found on whichever
// stream it was printed; loaded gets load's result even when it fails.
std::string loadPrinting(MP3Player& player, const std::string& path, bool* loaded) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    *loaded = player.load(path);
    player.wait_until_decoded(SIZE_MAX);
    const std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Formats, EachDecodesToTheReferenceSamples) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const std::string path = formatFixture(c);
        MP3Player player;
        bool loaded = false;
        const std::string printed = loadPrinting(player, path, &loaded);
        ASSERT_TRUE(loaded) << printed;
        // Each load must also print its format line with rate and channel count.
        EXPECT_NE(printed.find(c.formatLine), std::string::npos) << printed;
        EXPECT_EQ(Access::sampleRate(player), c.rate);
        EXPECT_EQ(Access::channels(player), static_cast<uint64_t>(c.channels));
        // Every fixture lasts one second; 0.03 s of slack is allowed.
        EXPECT_NEAR(player.duration, 1.0, 0.03);
        const float difference =
            largestDifference(Access::audioData(player), referenceFloats(path, c.ffmpegReference));
        // Lossless cases have a tolerance of 0, so they must match the reference exactly.
        EXPECT_LE(difference, c.tolerance);
    }
}

// An ID3v2.4 tag holding a title and `padding` zero bytes (room a tagger leaves, or the size
// of a cover picture), as taggers put before an MP3 or FLAC stream.
std::string id3TitleTag(const std::string& title, size_t padding = 0) {
    const std::string text = '\x03' + title;  // UTF-8
    // Frame layout: 4-byte id, 4-byte size with the text length in its last byte alone (so the
    // text must stay under 128 bytes), 2 flag bytes, then the text; for "Velquor" that is 4 + 4 +
    // 2 + 8 = 18 bytes.
    const std::string frame = "TIT2" + std::string(3, '\0') + static_cast<char>(text.size()) +
                              std::string(2, '\0') + text;
    const size_t body = frame.size() + padding;
    std::string size;  // 7 bits a byte
    // Writes body as four 7-bit groups, highest first: with padding 100000 the body is 100018,
    // giving bytes 0, 6, 13, 50 (6 × 16384 + 13 × 128 + 50).
    for (int shift = 21; shift >= 0; shift -= 7) size += static_cast<char>((body >> shift) & 0x7f);
    // Header: "ID3", major version 4, revision 0, flags 0, then the size, which counts frame and
    // padding but not these 10 header bytes.
    return std::string("ID3\x04\0\0", 6) + size + frame + std::string(padding, '\0');
}

// The name says nothing: each file is decoded by what its bytes are.
TEST(Formats, ARenamedFileIsDecodedByItsContent) {
    struct Renamed {
        std::string original, renamedTo, formatLine;
        std::string before = "";  // bytes put in front of the original's
    };
    const std::string mp3 = makeMp3("content.mp3", "sine 440", 1.0, 44100, 1);
    const std::string flac = formatFixture(formatNamed("flac16_stereo96.flac"));
    // Each case pairs a fixture with a name whose extension points elsewhere, or with a prepended
    // tag, and the printed format line must follow the content.
    const Renamed cases[] = {
        {formatFixture(formatNamed("wav16_stereo44.wav")), "wave.flac", "WAV Format:"},
        {flac, "flac.mp3", "FLAC Format:"},
        {flac, "tagged.flac", "FLAC Format:", id3TitleTag("Velquor")},
        {formatFixture(formatNamed("vorbis_mono22.ogg")), "vorbis.wav", "Ogg Vorbis Format:"},
        {formatFixture(formatNamed("opus_mono48.opus")), "opus.ogg", "Opus Format:"},
        {mp3, "mp3.wav", "MP3 Format:"},
        {mp3, "cover.mp3", "MP3 Format:", id3TitleTag("Velquor", 100000)},  // beyond a first look
    };
    for (const Renamed& c : cases) {
        SCOPED_TRACE(c.renamedTo);
        // The renamed copy holds any prepended bytes followed by the original's bytes.
        const std::string renamed = writeFixture(c.renamedTo, c.before + fileBytes(c.original));
        MP3Player original, copy;
        bool loaded = false;
        // The original is decoded on its own to serve as the exact reference.
        loadPrinting(original, c.original, &loaded);
        ASSERT_TRUE(loaded);
        const std::string printed = loadPrinting(copy, renamed, &loaded);
        ASSERT_TRUE(loaded) << printed;
        EXPECT_NE(printed.find(c.formatLine), std::string::npos) << printed;
        // Samples must be identical, so neither the name nor a prepended tag may change what is
        // decoded.
        EXPECT_TRUE(Access::audioData(copy) == Access::audioData(original));
    }
}

TEST(Formats, BadFilesGiveAMessageAndKeepThePreviousFile) {
    // Seeded random bytes give noise that is the same on every run.
    std::mt19937 rng(11);
    std::string noise(30000, '\0');
    for (char& byte : noise) byte = static_cast<char>(rng());
    const std::string wav = fileBytes(formatFixture(formatNamed("wav16_stereo44.wav")));
    const std::string flac = fileBytes(formatFixture(formatNamed("flac16_stereo96.flac")));
    const std::string ogg = fileBytes(formatFixture(formatNamed("vorbis_stereo44.ogg")));
    const std::string opus = fileBytes(formatFixture(formatNamed("opus_stereo48.opus")));
    struct BadCase {
        std::string name, bytes, message;
    };
    // Three messages separate files with no bytes, files no decoder recognizes, and files whose
    // header is recognized but whose data then fails to read.
    const BadCase cases[] = {
        {"empty.wav", "", "Not an audio file (it is empty): "},
        {"empty.flac", "", "Not an audio file (it is empty): "},
        {"noise.ogg", noise, "Not an audio file that can be played: "},
        {"text.opus", "just some words\n", "Not an audio file that can be played: "},
        {"header_only.wav", wav.substr(0, 12), "Failed to read audio file: "},
        {"wave_then_noise.wav", wav.substr(0, 12) + noise, "Failed to read audio file: "},
        {"flac_then_noise.flac", "fLaC" + noise, "Failed to read audio file: "},
        {"flac_header_only.flac", flac.substr(0, 60), "Failed to read audio file: "},
        {"ogg_then_noise.ogg", "OggS" + noise, "Failed to read audio file: "},
        {"vorbis_headers_only.ogg", ogg.substr(0, 200), "Failed to read audio file: "},
        {"opus_headers_only.opus", opus.substr(0, 100), "Failed to read audio file: "},
    };

    // A good file is loaded first so each failure can be checked against it.
    const std::string good = formatFixture(formatNamed("flac24_mono22.flac"));
    MP3Player player;
    bool loaded = false;
    loadPrinting(player, good, &loaded);
    ASSERT_TRUE(loaded);
    const std::vector<float> before = Access::audioData(player);
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string printed = loadPrinting(player, writeFixture(c.name, c.bytes), &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // After each failed load the samples, rate and file name must still be those of the good
        // file.
        EXPECT_TRUE(Access::audioData(player) == before);
        // 22050 Hz is the rate of flac24_mono22.flac.
        EXPECT_EQ(Access::sampleRate(player), 22050);
        EXPECT_EQ(Access::currentFile(player), good);
    }
}

// A file cut short plays what was there before the cut, exactly as decoded from the whole file.
TEST(Formats, ACutFileKeepsWhatDecodes) {
    struct CutCase {
        const char* name;
        const char* command;
        float tolerance;
    };
    // Long enough that the cut lands well past a lossy codec's set-up headers.
    const CutCase cases[] = {
        {"long.wav", "sox -n -r 44100 -c 2 -b 16 \"$OUT\" synth 3 sine 440 sine 660", 0.0f},
        {"long.flac", "sox -n -r 48000 -c 2 -b 16 \"$OUT\" synth 3 square 110 sine 2000", 0.0f},
        {"long.ogg", "sox -n -r 44100 -c 2 \"$OUT\" synth 3 sine 440 sine 880", 1e-4f},
    };
    for (const CutCase& c : cases) {
        const std::string name = c.name;
        SCOPED_TRACE(name);
        const std::string whole = makeFixture(name, c.command);
        const std::string bytes = fileBytes(whole);
        // Keeps the first 60 % of the bytes plus 7, with integer division: a 100000-byte file is
        // cut to 60007 bytes.
        const std::string cut =
            writeFixture("cut_" + name, bytes.substr(0, bytes.size() * 6 / 10 + 7));
        MP3Player complete, shortened;
        bool loaded = false;
        loadPrinting(complete, whole, &loaded);
        const std::string printed = loadPrinting(shortened, cut, &loaded);
        ASSERT_TRUE(loaded) << printed;
        const std::vector<float> all = Access::audioData(complete);
        const std::vector<float> kept = Access::audioData(shortened);
        // The cut copy must keep more than a third of the samples, yet fewer than the whole file
        // gives.
        EXPECT_GT(kept.size(), all.size() / 3);
        EXPECT_LT(kept.size(), all.size());
        // Only the first 90 % of the shorter length is compared, leaving the samples nearest the
        // cut unchecked.
        for (size_t i = 0; i < std::min(kept.size(), all.size()) * 9 / 10; ++i) {
            ASSERT_NEAR(kept[i], all[i], c.tolerance) << "sample " << i;
        }
    }
}
