// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the decoder chosen by the file's content, the memory check, the first second decoded
// at once and the rest in the background.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "audio/mp3_player.h"
#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

constexpr double kDecodedBeforePlay = 1.0;  // seconds decoded before load returns
// Room kept beyond the stated length, for lengths that were only an estimate.
constexpr uint64_t kLengthSlack = 4;
constexpr uint64_t kLengthSlackBytes = 1ull << 30;
// No recording lasts a week: a header that says so is damaged, and its length is not used.
constexpr double kLongestCredibleSeconds = 7 * 24 * 3600.0;
// A stated length further than this from what was decoded was wrong, and is corrected.
constexpr double kLengthTolerance = 0.5;  // seconds

std::unique_ptr<SampleSource> openSource(const std::string& path) {
    std::string problem;
    switch (identify_audio_file(path, &problem)) {
        case AudioFileKind::MISSING:
            std::cerr << "Failed to open audio file: " << path << " (" << problem << ")"
                      << std::endl;
            return nullptr;
        case AudioFileKind::EMPTY:
            std::cerr << "Not an audio file (it is empty): " << path << std::endl;
            return nullptr;
        case AudioFileKind::UNKNOWN:
            std::cerr << "Not an audio file that can be played: " << path
                      << " (neither MP3 nor WAV, FLAC, Ogg Vorbis or Opus)" << std::endl;
            return nullptr;
        case AudioFileKind::MP3:
            return open_mp3_source(path);
        default:
            return open_sndfile_source(path);
    }
}

std::string inReadableUnits(uint64_t bytes) {
    char text[32];
    if (bytes >= 1000000000ull) {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

}  // namespace

bool MP3Player::load(const std::string& path) {
    stop();
    return load_audio_file(path);
}

bool MP3Player::is_loaded() const {
    return decoding && decoding->samples().decoded() > 0;
}

const float* MP3Player::decoded_samples() const {
    return decoding ? decoding->samples().data() : nullptr;
}

size_t MP3Player::decoded_sample_count() const {
    return decoding ? decoding->samples().decoded() : 0;
}

bool MP3Player::decoding_finished() const {
    return !decoding || decoding->samples().finished();
}

bool MP3Player::wait_until_decoded(size_t end) const {
    return decoding && decoding->samples().wait_for(end) >= end;
}

bool MP3Player::wait_until_decoded(size_t end, std::chrono::milliseconds at_most) const {
    return decoding && decoding->samples().wait_for(end, at_most) >= end;
}

int32_t MP3Player::get_sample_rate() const {
    return sample_rate;
}

uint64_t MP3Player::get_channels() const {
    return channels;
}

namespace {

// Bytes the samples of `frames` sample frames take; 0 when that does not fit in 64 bits.
uint64_t sampleBytes(int64_t frames, int channels) {
    uint64_t bytes = 0;
    if (frames <= 0 ||
        __builtin_mul_overflow(static_cast<uint64_t>(frames),
                               static_cast<uint64_t>(channels) * sizeof(float), &bytes)) {
        return 0;
    }
    return bytes;
}

// The file's stated length in sample frames, or -1 when it states none that can be true.
int64_t credibleLength(const SourceFormat& format) {
    if (format.frames <= 0) return -1;
    const double seconds = static_cast<double>(format.frames) / static_cast<double>(format.rate);
    if (seconds <= kLongestCredibleSeconds && sampleBytes(format.frames, format.channels) > 0)
        return format.frames;
    std::cerr << "Warning: The " << format.kind << " header states an impossible length ("
              << seconds << " seconds); the length is taken from the decoded samples" << std::endl;
    return -1;
}

}  // namespace

// The samples take duration x rate x channels x 4 bytes; refusing here beats being killed
// half-way. *room_bytes is how far the samples may grow.
bool MP3Player::fits_in_memory(const std::string& path, uint64_t needed,
                               uint64_t* room_bytes) const {
    const uint64_t available = available_memory ? available_memory() : read_available_memory();
    const uint64_t margin = memory_margin(available);
    *room_bytes = available > margin ? available - margin : 0;
    if (available == 0) *room_bytes = 64ull << 30;  // no figure to go by: only address room
    if (needed == 0 || available == 0 || needed <= *room_bytes) return true;
    std::cerr << "Not enough memory for " << path << ": its samples need "
              << inReadableUnits(needed) << ", but only " << inReadableUnits(*room_bytes)
              << " of the " << inReadableUnits(available) << " available can go to them"
              << std::endl;
    return false;
}

bool MP3Player::load_audio_file(const std::string& path) {
    std::unique_ptr<SampleSource> source = openSource(path);
    if (!source) return false;
    const SourceFormat format = source->format();
    const size_t frame_rate = static_cast<size_t>(format.rate) * format.channels;  // samples/s
    const int64_t frames = credibleLength(format);
    const double length = frames > 0 ? frames / static_cast<double>(format.rate) : 0.0;
    const uint64_t stated_bytes = sampleBytes(frames, format.channels);
    uint64_t room_bytes = 0;
    if (!fits_in_memory(path, stated_bytes, &room_bytes)) return false;
    if (length > 0.0) {
        std::cout << format.kind << " Duration: " << length << " seconds" << std::endl;
    } else if (format.frames <= 0) {
        std::cerr << "Warning: Could not determine " << format.kind << " length" << std::endl;
    }
    uint64_t reserve_bytes = room_bytes;
    if (stated_bytes > 0) {
        // Fits: the memory check has held the stated bytes to the room.
        const uint64_t generous =
            std::max(stated_bytes * kLengthSlack, stated_bytes + kLengthSlackBytes);
        reserve_bytes = std::min(room_bytes, generous);
    }
    std::cout << "Reading " << format.kind << " data..." << std::endl;
    auto job = std::make_unique<DecodingJob>(std::move(source), reserve_bytes / sizeof(float));
    if (!job->samples().reserved()) {
        std::cerr << "Failed to reserve memory for the samples of " << path << std::endl;
        return false;
    }
    job->decode_first(static_cast<size_t>(frame_rate * kDecodedBeforePlay));
    if (job->samples().decoded() == 0) {
        std::cerr << "No audio data read from " << format.kind << " file" << std::endl;
        return false;
    }

    decoding = std::move(job);  // the previous file's decoder is stopped here
    channels = static_cast<uint64_t>(format.channels);
    sample_rate = static_cast<int32_t>(format.rate);
    current_file = path;
    // Committed only now, so a failed load never leaves a duration that belongs to another file.
    duration = length;
    if (before_decoding_continues) before_decoding_continues();
    decoding->continue_in_background([this](const DecodingJob& done) { report_decoded(done); });
    return true;
}

// Decoder thread (or load, for a file read at once): the closing lines of a load. The length
// decoded wins over the one stated, so looping and a render's default length follow the music.
void MP3Player::report_decoded(const DecodingJob& done) {
    const size_t count = done.samples().decoded();
    std::cout << "Read " << done.bytes_read() << " bytes, " << count << " samples" << std::endl;
    std::cout << "Converted to " << count << " float samples" << std::endl;
    std::cout << "Sample rate: " << sample_rate << "Hz, Channels: " << channels << std::endl;
    const double decoded =
        static_cast<double>(count) / (static_cast<double>(sample_rate) * channels);
    struct stat now {};
    if (stat(current_file.c_str(), &now) == 0 &&
        static_cast<uint64_t>(now.st_size) < done.format().file_bytes) {
        std::cerr
            << "Warning: " << current_file
            << " got shorter while it was decoded; the track ends where its data ended, after "
            << decoded << " seconds" << std::endl;
    }
    const double stated = duration;
    if (stated == 0.0) {
        duration = decoded;
        std::cout << "Estimated duration: " << decoded << " seconds" << std::endl;
    } else if (std::fabs(decoded - stated) > kLengthTolerance) {
        duration = decoded;
        std::cerr << "Warning: The " << done.format().kind << " header stated " << stated
                  << " seconds, but the file holds " << decoded << "; playing it as " << decoded
                  << " seconds" << std::endl;
    }
}

}  // namespace AudioAnalysis
