// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the decoder chosen by the file's content, the memory check, the first second decoded
// at once and the rest in the background.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "audio/mp3_player.h"
#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

constexpr double kDecodedBeforePlay = 1.0;  // seconds decoded before load returns
// Room kept beyond the stated length, for lengths that were only an estimate.
constexpr double kLengthSlack = 4.0;
constexpr uint64_t kLengthSlackBytes = 1ull << 30;

std::unique_ptr<SampleSource> openSource(const std::string& path) {
    switch (identify_audio_file(path)) {
        case AudioFileKind::MISSING:
            std::cerr << "Failed to open audio file: " << path << std::endl;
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
    beat_map_job.reset();  // it reads the samples about to be replaced
    beat_cursor.reset();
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

int32_t MP3Player::get_sample_rate() const {
    return sample_rate;
}

uint64_t MP3Player::get_channels() const {
    return channels;
}

// The samples take duration x rate x channels x 4 bytes; refusing here beats being killed
// half-way. *room_bytes is how far the samples may grow.
bool MP3Player::fits_in_memory(const std::string& path, double samples,
                               uint64_t* room_bytes) const {
    const uint64_t available = available_memory ? available_memory() : read_available_memory();
    const uint64_t margin = memory_margin(available);
    *room_bytes = available > margin ? available - margin : 0;
    if (available == 0) *room_bytes = 64ull << 30;  // no figure to go by: only address room
    if (samples <= 0.0 || available == 0) return true;
    const uint64_t needed = static_cast<uint64_t>(samples * sizeof(float));
    if (needed <= *room_bytes) return true;
    std::cerr << "Not enough memory for " << path << ": its samples need "
              << inReadableUnits(needed) << ", but only " << inReadableUnits(available)
              << " is available" << std::endl;
    return false;
}

bool MP3Player::load_audio_file(const std::string& path) {
    std::unique_ptr<SampleSource> source = openSource(path);
    if (!source) return false;
    const SourceFormat format = source->format();
    const double frame_rate = static_cast<double>(format.rate) * format.channels;  // samples/s
    const double length =
        format.frames > 0 ? format.frames / static_cast<double>(format.rate) : 0.0;
    uint64_t room_bytes = 0;
    if (!fits_in_memory(path, length * frame_rate, &room_bytes)) return false;
    if (length > 0.0) {
        std::cout << format.kind << " Duration: " << length << " seconds" << std::endl;
    } else {
        std::cerr << "Warning: Could not determine " << format.kind << " length" << std::endl;
    }
    uint64_t reserve_bytes = room_bytes;
    if (length > 0.0) {
        const double stated = length * frame_rate * 4.0;
        const double generous =
            std::max(stated * kLengthSlack, stated + static_cast<double>(kLengthSlackBytes));
        reserve_bytes = std::min<uint64_t>(room_bytes, static_cast<uint64_t>(generous));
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
    decoding->continue_in_background([this](const DecodingJob& done) { report_decoded(done); });
    if (beat_source == BeatSource::AUTO) {
        beat_map_job = std::make_unique<BeatMapJob>(decoding->samples(), sample_rate,
                                                    static_cast<int>(channels));
    }
    return true;
}

// Decoder thread (or load, for a file read at once): the closing lines of a load.
void MP3Player::report_decoded(const DecodingJob& done) {
    const size_t count = done.samples().decoded();
    std::cout << "Read " << done.bytes_read() << " bytes, " << count << " samples" << std::endl;
    std::cout << "Converted to " << count << " float samples" << std::endl;
    std::cout << "Sample rate: " << sample_rate << "Hz, Channels: " << channels << std::endl;
    if (duration == 0.0) {
        duration = static_cast<double>(count) / (static_cast<double>(sample_rate) * channels);
        std::cout << "Estimated duration: " << duration.load() << " seconds" << std::endl;
    }
}

}  // namespace AudioAnalysis
