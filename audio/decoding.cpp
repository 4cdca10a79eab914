// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the decoder chosen by the file's content, the memory check, the first second decoded
// at once and the rest in the background.

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/live_beat_tracker.h"
#include "audio/mp3_player.h"
#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

constexpr double kDecodedBeforePlay = 1.0;  // seconds decoded before load returns
// Room kept beyond the stated length, for lengths that were only an estimate.
constexpr uint64_t kLengthSlack = 4;
constexpr uint64_t kLengthSlackBytes = 1ull << 30;
// Without a figure for the free memory, the samples may take this much address room.
constexpr uint64_t kUnmeasuredRoomBytes = 64ull << 30;
// No recording lasts a week: a header that says so is damaged, and its length is not used.
constexpr double kLongestCredibleSeconds = 7 * 24 * 3600.0;
// A stated length further than this from what was decoded was wrong, and is corrected.
constexpr double kLengthTolerance = 0.5;  // seconds

std::unique_ptr<SampleSource> openSource(const std::string& path) {
    std::string problem;
    switch (identify_audio_file(path, &problem)) {
        case AudioFileKind::MISSING:
            logError("Failed to open audio file: %s (%s)\n", path.c_str(), problem.c_str());
            return nullptr;
        case AudioFileKind::EMPTY:
            logError("Not an audio file (it is empty): %s\n", path.c_str());
            return nullptr;
        case AudioFileKind::UNKNOWN:
            logError(
                "Not an audio file that can be played: %s (neither MP3 nor WAV, FLAC, Ogg "
                "Vorbis or Opus)\n",
                path.c_str());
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
    logWarning(
        "Warning: The %s header states an impossible length (%g seconds); the length is "
        "taken from the decoded samples\n",
        format.kind.c_str(), seconds);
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
    if (available == 0) *room_bytes = kUnmeasuredRoomBytes;
    if (needed == 0 || available == 0 || needed <= *room_bytes) return true;
    logError(
        "Not enough memory for %s: its samples need %s, but only %s of the %s available can "
        "go to them\n",
        path.c_str(), inReadableUnits(needed).c_str(), inReadableUnits(*room_bytes).c_str(),
        inReadableUnits(available).c_str());
    return false;
}

bool MP3Player::load_audio_file(const std::string& path) {
    std::unique_ptr<SampleSource> source = openSource(path);
    if (!source) return false;
    const SourceFormat format = source->format();
    const int64_t frames = credibleLength(format);
    const double length = frames > 0 ? frames / static_cast<double>(format.rate) : 0.0;
    const uint64_t stated_bytes = sampleBytes(frames, format.channels);
    uint64_t room_bytes = 0;
    if (!fits_in_memory(path, stated_bytes, &room_bytes)) return false;
    if (length > 0.0) {
        logInfo("%s Duration: %g seconds\n", format.kind.c_str(), length);
    } else if (format.frames <= 0) {
        logWarning("Warning: Could not determine %s length\n", format.kind.c_str());
    }
    uint64_t reserve_bytes = room_bytes;
    if (stated_bytes > 0) {
        // Fits: the memory check has held the stated bytes to the room.
        const uint64_t generous =
            std::max(stated_bytes * kLengthSlack, stated_bytes + kLengthSlackBytes);
        reserve_bytes = std::min(room_bytes, generous);
    }
    logInfo("Reading %s data...\n", format.kind.c_str());
    logDebug("Room for the samples: %s\n", inReadableUnits(reserve_bytes).c_str());
    auto job = std::make_unique<DecodingJob>(std::move(source), reserve_bytes / sizeof(float));
    if (!job->samples().reserved()) {
        logError("Failed to reserve memory for the samples of %s\n", path.c_str());
        return false;
    }
    job->decode_first(static_cast<size_t>(format.samples_per_second() * kDecodedBeforePlay));
    if (job->samples().decoded() == 0) {
        logError("No audio data read from %s file\n", format.kind.c_str());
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
    if (beat_source == BeatSource::AUTO) {
        beat_map_job = std::make_unique<BeatMapJob>(decoding->samples(), sample_rate,
                                                    static_cast<int>(channels));
    }
    live_tracker.reset();
    if (beat_source == BeatSource::LIVE) {
        live_tracker = std::make_unique<LiveBeatTracker>(
            sample_rate, static_cast<size_t>(std::max(beat_params.hop_size, 1)));
    }
    return true;
}

// Decoder thread (or load, for a file read at once): the closing lines of a load. The length
// decoded wins over the one stated, so looping and a render's default length follow the music.
void MP3Player::report_decoded(const DecodingJob& done) {
    const size_t count = done.samples().decoded();
    logInfo("Read %" PRIu64 " bytes, %zu samples\n", done.bytes_read(), count);
    logInfo("Converted to %zu float samples\n", count);
    logInfo("Sample rate: %" PRId32 "Hz, Channels: %" PRIu64 "\n", sample_rate, channels);
    const double decoded = static_cast<double>(count) / samples_per_second();
    struct stat now {};
    if (stat(current_file.c_str(), &now) == 0 &&
        static_cast<uint64_t>(now.st_size) < done.format().file_bytes) {
        logWarning(
            "Warning: %s got shorter while it was decoded; the track ends where its data "
            "ended, after %g seconds\n",
            current_file.c_str(), decoded);
    }
    const double stated = duration;
    if (stated == 0.0) {
        duration = decoded;
        logInfo("Estimated duration: %g seconds\n", decoded);
    } else if (std::fabs(decoded - stated) > kLengthTolerance) {
        duration = decoded;
        logWarning(
            "Warning: The %s header stated %g seconds, but the file holds %g; playing it "
            "as %g seconds\n",
            done.format().kind.c_str(), stated, decoded, decoded);
    }
}

}  // namespace AudioAnalysis
