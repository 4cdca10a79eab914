// SPDX-License-Identifier: GPL-3.0-or-later
// Files at the edges of what can be played: sample rates far out, lengths that lie, a file that
// shrinks while it is decoded, a decoder whose steps are tiny, damaged data and samples that
// are not numbers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "audio/sample_sources.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

using AudioAnalysis::MP3Player;
using Access = AudioAnalysis::MP3PlayerTestAccess;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putLittleEndian(std::string& bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 16-bit PCM WAV of `frames` frames of a quiet ramp; rates sox will not write included.
std::string wavBytes(uint32_t rate, uint16_t channels, uint32_t frames) {
    const uint32_t dataBytes = frames * channels * 2;
    std::string bytes = "RIFF....WAVEfmt " + std::string(20, '.') + "data....";
    putLittleEndian(bytes, 4, 36 + dataBytes, 4);
    putLittleEndian(bytes, 16, 16, 4);
    putLittleEndian(bytes, 20, 1, 2);  // PCM
    putLittleEndian(bytes, 22, channels, 2);
    putLittleEndian(bytes, 24, rate, 4);
    putLittleEndian(bytes, 28, rate * channels * 2, 4);
    putLittleEndian(bytes, 32, channels * 2, 2);
    putLittleEndian(bytes, 34, 16, 2);
    putLittleEndian(bytes, 40, dataBytes, 4);
    for (uint32_t i = 0; i < frames * channels; ++i) {
        bytes += static_cast<char>(i & 0xff);
        bytes += static_cast<char>(0);
    }
    return bytes;
}

// Ogg's page checksum: CRC-32, polynomial 0x04c11db7, most significant bit first, no inversion.
uint32_t oggChecksum(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The Ogg stream with its last page claiming `granule` samples (a valid page otherwise).
std::string withLastGranule(std::string ogg, uint64_t granule) {
    const size_t page = ogg.rfind("OggS");
    const size_t segments = static_cast<unsigned char>(ogg[page + 26]);
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += static_cast<unsigned char>(ogg[page + 27 + i]);
    putLittleEndian(ogg, page + 6, granule, 8);
    putLittleEndian(ogg, page + 22, 0, 4);
    putLittleEndian(ogg, page + 22, oggChecksum(ogg.substr(page, length)), 4);
    return ogg;
}

struct Loaded {
    bool ok = false;
    std::string printed;  // standard output and standard error
};

// Loads and waits for the end of decoding, with a bound: a decoder that spins is a failure.
Loaded loadWhole(MP3Player& player, const std::string& path) {
    Loaded result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.ok = player.load(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!player.decoding_finished() && std::chrono::steady_clock::now() < deadline)
        player.wait_until_decoded(SIZE_MAX, std::chrono::milliseconds(100));
    result.printed = testing::internal::GetCapturedStdout();
    result.printed += testing::internal::GetCapturedStderr();
    EXPECT_TRUE(player.decoding_finished()) << path;
    return result;
}

}  // namespace

TEST(EdgeFiles, RatesAndChannelCountsOutsideWhatIsPlayedAreRefusedAtOnce) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        bool loads;
    };
    for (const Case c : {Case{1, 1, false},
                         {3, 1, false},
                         {2, 1, false},
                         {7999, 2, false},
                         {8000, 1, true},
                         {384000, 1, true},
                         {384001, 1, false},
                         {1000000, 2, false},
                         {44100, 8, true},
                         {44100, 9, false}}) {
        const std::string name =
            "rate" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav";
        SCOPED_TRACE(name);
        // A tenth of a second, at least a few frames.
        const uint32_t frames = std::max<uint32_t>(c.rate / 10, 8);
        MP3Player player;
        const Loaded loaded =
            loadWhole(player, writeFixture(name, wavBytes(c.rate, c.channels, frames)));
        EXPECT_EQ(loaded.ok, c.loads) << loaded.printed;
        if (c.loads) {
            EXPECT_EQ(player.decoded_sample_count(), static_cast<size_t>(frames) * c.channels);
        } else {
            EXPECT_NE(loaded.printed.find("Failed to read audio file: " + fixtureDirectory() + "/" +
                                          name + " (" + std::to_string(c.channels) +
                                          " channels at " + std::to_string(c.rate) +
                                          " Hz cannot be played: up to 8 channels at 8000 to "
                                          "384000 Hz can)"),
                      std::string::npos)
                << loaded.printed;
        }
    }
}

// The length in the header is corrected by what was decoded; the track plays whole either way.
TEST(EdgeFiles, ALengthThatLiesIsReplacedByTheDecodedOne) {
    // Long enough for several pages: the length is then read from the last one.
    const std::string ogg = fileBytes(makeFixture(
        "sixty_seconds.ogg", "sox -n -r 8000 -c 1 \"$OUT\" synth 60 sine 440 sine 880"));
    struct Case {
        std::string name;
        uint64_t lastGranule;
        std::string warning;
    };
    const Case cases[] = {
        {"granule_2p62.ogg", uint64_t{1} << 62,
         "Warning: The Ogg Vorbis header states an impossible length ("},
        // The decoder library itself gives this one up as unknown.
        {"granule_2p63.ogg", ~uint64_t{0} >> 1, "Warning: Could not determine Ogg Vorbis length"},
        {"claims_an_hour.ogg", 3600ull * 8000,
         "Warning: The Ogg Vorbis header stated 3600 seconds, but the file holds 60; playing it as "
         "60 seconds"},
        {"honest.ogg", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP3Player player;
        const Loaded loaded = loadWhole(
            player,
            writeFixture(c.name, c.lastGranule ? withLastGranule(ogg, c.lastGranule) : ogg));
        ASSERT_TRUE(loaded.ok) << loaded.printed;
        EXPECT_EQ(player.decoded_sample_count(), 480000u);
        EXPECT_NEAR(player.duration, 60.0, 1e-9);
        if (c.warning.empty()) {
            EXPECT_EQ(loaded.printed.find("Warning"), std::string::npos) << loaded.printed;
        } else {
            EXPECT_NE(loaded.printed.find(c.warning), std::string::npos) << loaded.printed;
        }
    }
}

// Cut while the decoder thread is still to read it: the track ends where the data ended.
TEST(EdgeFiles, AFileThatShrinksWhileDecodedEndsWhereItsDataEnds) {
    const std::string whole = fileBytes(
        makeFixture("ten_seconds.wav", "sox -n -r 8000 -c 1 -b 16 \"$OUT\" synth 10 sine 440"));
    const std::string path = writeFixture("shrinking.wav", whole);
    const size_t keptFrames = 8000 * 3;  // past the first second decoded by load
    MP3Player player;
    Access::beforeDecodingContinues(
        player, [&] { ASSERT_EQ(truncate(path.c_str(), 44 + keptFrames * 2), 0); });
    const Loaded loaded = loadWhole(player, path);
    ASSERT_TRUE(loaded.ok) << loaded.printed;
    EXPECT_EQ(player.decoded_sample_count(), keptFrames);
    EXPECT_NEAR(player.duration, 3.0, 1e-9);
    EXPECT_NE(loaded.printed.find("Warning: " + path +
                                  " got shorter while it was decoded; the track ends where its "
                                  "data ended, after 3 seconds"),
              std::string::npos)
        << loaded.printed;
}

namespace {

// A decoder of one sample a second that has a few to give: a step of "a quarter of a second"
// asks it for none.
class TrickleSource : public AudioAnalysis::SampleSource {
  public:
    TrickleSource() {
        format_.rate = 1;
        format_.channels = 1;
        format_.kind = "WAV";
    }
    size_t read(float* out, size_t capacity) override {
        if (left_ == 0 || capacity == 0) return 0;
        *out = 0.5f;
        --left_;
        return 1;
    }
    uint64_t bytes_read() const override { return 0; }
    size_t block_samples() const override { return 1; }

  private:
    int left_ = 40;
};

}  // namespace

TEST(EdgeFiles, EveryDecodingStepMovesOnHoweverSlowTheRate) {
    AudioAnalysis::DecodingJob job(std::make_unique<TrickleSource>(), 1000);
    job.decode_first(1);
    std::promise<size_t> ended;
    job.continue_in_background(
        [&](const AudioAnalysis::DecodingJob& done) { ended.set_value(done.samples().decoded()); });
    std::future<size_t> count = ended.get_future();
    ASSERT_EQ(count.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(count.get(), 40u);
}

namespace {

// `length` bytes of noise from a fixed seed written over `bytes` at `at`.
std::string damaged(std::string bytes, size_t at, size_t length) {
    std::mt19937 noise(at);
    for (size_t i = 0; i < length && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(noise());
    return bytes;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

// Noise in the middle of an MP3 costs the frames it hit, not the rest of the file; each damaged
// stretch is named once, by its time.
TEST(EdgeFiles, DamagedMp3DataIsSkippedWithAWarningNamingItsTime) {
    // 128 kbit/s: 16 000 bytes a second, so byte 200 000 is about 12.5 s in; the times are
    // those of the output, where the frames lost before no longer count.
    const std::string whole = fileBytes(makeMp3("thirty_seconds.mp3", "sine 440", 30.0, 44100, 2));
    // ID3v2 before the frames, ID3v1 after them: joined, the tags lie between two streams.
    const std::string tagged =
        fileBytes(makeMp3("tagged.mp3", "sine 660", 1.0, 44100, 2, "-b 128 --add-id3v2 --tt x"));
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<double> times;  // seconds, within a few frames: the noise decides
    };                              // where the decoder finds its next good frame
    const Case cases[] = {
        {"intact.mp3", whole, {}},
        {"tags_between.mp3", tagged + tagged + whole, {}},
        {"damaged_once.mp3", damaged(whole, 200000, 2048), {12.45}},
        {"damaged_twice.mp3", damaged(damaged(whole, 100000, 2048), 300000, 2048), {6.2, 18.55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP3Player player;
        const Loaded loaded = loadWhole(player, writeFixture(c.name, c.bytes));
        ASSERT_TRUE(loaded.ok) << loaded.printed;
        EXPECT_GT(player.duration, 29.5) << loaded.printed;
        EXPECT_EQ(occurrences(loaded.printed, "MP3 data damaged"), c.times.size())
            << loaded.printed;
        const std::string warning = "Warning: MP3 data damaged at ";
        size_t at = loaded.printed.find(warning);
        for (double time : c.times) {
            ASSERT_NE(at, std::string::npos) << loaded.printed;
            EXPECT_NEAR(std::strtod(loaded.printed.c_str() + at + warning.size(), nullptr), time,
                        0.15)
                << loaded.printed;
            at = loaded.printed.find(warning, at + 1);
        }
    }
}

// A float file with infinite or NaN samples: they are silence, with one warning, so the
// analysis of every frame around them still means something.
TEST(EdgeFiles, SamplesThatAreNotNumbersBecomeSilence) {
    const std::string wav = fileBytes(makeFixture(
        "float_tone.wav",
        "sox -n -r 44100 -c 2 -e floating-point -b 32 \"$OUT\" synth 4 sine 440 vol 0.5"));
    const size_t data = wav.find("data") + 8;
    const size_t firstFrame = 2 * 44100;  // two seconds in
    const size_t frames = 485;            // 11 ms
    struct Case {
        const char* name;
        float value;
    };
    const Case cases[] = {
        {"plus_infinity.wav", std::numeric_limits<float>::infinity()},
        {"minus_infinity.wav", -std::numeric_limits<float>::infinity()},
        {"nan.wav", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = wav;
        for (size_t i = 0; i < frames * 2; ++i)
            std::memcpy(&bytes[data + (firstFrame * 2 + i) * sizeof(float)], &c.value,
                        sizeof(float));
        MP3Player player;
        const Loaded loaded = loadWhole(player, writeFixture(c.name, bytes));
        ASSERT_TRUE(loaded.ok) << loaded.printed;
        const float* samples = player.decoded_samples();
        const size_t count = player.decoded_sample_count();
        ASSERT_EQ(count, 4u * 44100 * 2);
        size_t zeros = 0;
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(std::isfinite(samples[i])) << "sample " << i;
            if (i >= firstFrame * 2 && i < (firstFrame + frames) * 2 && samples[i] == 0.0f) ++zeros;
        }
        EXPECT_EQ(zeros, frames * 2);
        EXPECT_EQ(occurrences(loaded.printed, "Warning"), 1u) << loaded.printed;
        EXPECT_NE(loaded.printed.find("samples that are not numbers (infinite or NaN) from 2.00 "
                                      "seconds on are played as silence"),
                  std::string::npos)
            << loaded.printed;
    }
}
