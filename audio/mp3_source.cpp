// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 decoding with libmpg123: 16-bit output converted to floats frame by frame; damaged
// stretches are skipped up to the next good frame.

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

constexpr float kSampleScale = 3.0517578125e-05f;    // 1 / 32768: 16-bit sample to -1..1
constexpr size_t kBytesPerSample = sizeof(int16_t);  // the forced MPG123_ENC_SIGNED_16
// Damage this close after the last damage reported belongs to it: one warning per stretch.
constexpr double kSameDamageSeconds = 1.0;

class Mp3Source : public SampleSource {
  public:
    explicit Mp3Source(mpg123_handle* handle)
        : handle_(handle), block_bytes_(mpg123_outblock(handle)) {}
    ~Mp3Source() override { mpg123_delete(handle_); }  // also closes the file

    bool open(const std::string& path);
    size_t read(float* out, size_t capacity) override;
    uint64_t bytes_read() const override { return byte_total_; }
    size_t block_samples() const override { return block_bytes_ / kBytesPerSample; }

  private:
    bool keepsForcedFormat() const;
    bool tagAt(off_t offset);
    bool decodeFrame();
    void noteSkippedBytes();
    double decodedSeconds() const;
    size_t convert(float* out, size_t capacity);

    mpg123_handle* handle_;
    size_t block_bytes_;  // one read's output: libmpg123's largest frame output in any format
    const unsigned char* frame_ = nullptr;  // the decoded frame's 16-bit output, in libmpg123
    size_t frame_bytes_ = 0;                // its bytes not yet converted
    off_t next_frame_at_ = -1;   // input offset where the next frame starts if nothing is skipped
    double last_damage_ = -1.0;  // seconds into the output of the last damage reported
    std::ifstream peek_;         // the file again, to tell a tag between frames from damage
    uint64_t byte_total_ = 0;
    bool ended_ = false;
};

// Steps up to the forced output format; false after printing the failure.
bool Mp3Source::open(const std::string& path) {
    // Without a limit the decoder searches past damage of any length for the next frame
    // instead of ending there; its own notes about it would only repeat our warning.
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open(handle_, path.c_str()) != MPG123_OK) {
        logError("Failed to open MP3 file: %s\n", path.c_str());
        return false;
    }
    int encoding = 0;
    if (mpg123_getformat(handle_, &format_.rate, &format_.channels, &encoding) != MPG123_OK) {
        logError("Failed to get MP3 format\n");
        return false;
    }
    format_.kind = "MP3";
    peek_.open(path, std::ios::binary);
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        format_.file_bytes = static_cast<uint64_t>(status.st_size);
    logInfo("MP3 Format: %ldHz, %d channels, encoding=%d\n", format_.rate, format_.channels,
            encoding);
    if (mpg123_format_none(handle_) != MPG123_OK ||
        mpg123_format(handle_, format_.rate, format_.channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        logError("Failed to set MP3 format\n");
        return false;
    }
    const off_t length = mpg123_length(handle_);
    format_.frames = length < 0 ? -1 : static_cast<int64_t>(length);
    return true;
}

// A mid-stream format change is harmless when it lands on the format we forced.
bool Mp3Source::keepsForcedFormat() const {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    return rate == format_.rate && channels == format_.channels && encoding == MPG123_ENC_SIGNED_16;
}

double Mp3Source::decodedSeconds() const {
    return static_cast<double>(byte_total_ / kBytesPerSample) /
           (static_cast<double>(format_.rate) * format_.channels);
}

// ID3 tags and APE tags sit between the streams of joined files; the decoder steps over them.
bool Mp3Source::tagAt(off_t offset) {
    char start[8] = {};
    peek_.clear();
    peek_.seekg(offset);
    peek_.read(start, sizeof start);
    return std::memcmp(start, "TAG", 3) == 0 || std::memcmp(start, "ID3", 3) == 0 ||
           std::memcmp(start, "APETAGEX", 8) == 0;
}

// Frames follow each other without a byte between them: bytes the decoder passed over to
// find this frame were damaged, unless they were a tag.
void Mp3Source::noteSkippedBytes() {
    mpg123_frameinfo info{};
    const off_t at = mpg123_framepos(handle_);
    if (mpg123_info(handle_, &info) != MPG123_OK || at < 0) {
        next_frame_at_ = -1;
        return;
    }
    const double now = decodedSeconds();
    if (next_frame_at_ >= 0 && at != next_frame_at_ &&
        (last_damage_ < 0.0 || now - last_damage_ > kSameDamageSeconds) && !tagAt(next_frame_at_)) {
        logWarning("Warning: MP3 data damaged at %.2f seconds: skipped to the next good frame\n",
                   now);
        last_damage_ = now;
    }
    next_frame_at_ = at + info.framesize;
}

// One frame into frame_; false at the end of the stream or of what can be decoded.
bool Mp3Source::decodeFrame() {
    while (!ended_) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(handle_, &number, &audio, &bytes);
        if (result == MPG123_OK) {
            noteSkippedBytes();
            frame_ = audio;
            frame_bytes_ = bytes - bytes % kBytesPerSample;  // whole samples only
            if (frame_bytes_ > 0) return true;
        } else if (result == MPG123_NEW_FORMAT) {
            if (!keepsForcedFormat()) {
                logWarning(
                    "Warning: MP3 format changed mid-stream; keeping the samples read before it\n");
                ended_ = true;
            }
        } else if (result == MPG123_DONE) {
            ended_ = true;
        } else {
            // A file cut short: what was decoded so far is kept.
            logWarning("Warning: MP3 decoding stopped early: %s\n", mpg123_strerror(handle_));
            ended_ = true;
        }
    }
    return false;
}

size_t Mp3Source::convert(float* out, size_t capacity) {
    const size_t count = std::min(frame_bytes_ / kBytesPerSample, capacity);
    int16_t sample = 0;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&sample, frame_ + i * kBytesPerSample, sizeof sample);  // may be unaligned
        out[i] = static_cast<float>(sample) * kSampleScale;
    }
    frame_ += count * kBytesPerSample;
    frame_bytes_ -= count * kBytesPerSample;
    byte_total_ += count * kBytesPerSample;
    return count;
}

// As many frames as fit: a frame's output is split only where the room ends, and then at a
// sample frame's edge.
size_t Mp3Source::read(float* out, size_t capacity) {
    capacity -= capacity % static_cast<size_t>(format_.channels);
    size_t done = 0;
    while (done < capacity && (frame_bytes_ > 0 || decodeFrame()))
        done += convert(out + done, capacity - done);
    return done;
}

}  // namespace

std::unique_ptr<SampleSource> open_mp3_source(const std::string& path) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) {
        logError("Failed to create mpg123 handle\n");
        return nullptr;
    }
    auto source = std::make_unique<Mp3Source>(handle);
    if (!source->open(path)) return nullptr;
    return source;
}

}  // namespace AudioAnalysis
