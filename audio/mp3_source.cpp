// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 decoding with libmpg123: 16-bit output converted to floats block by block.

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

constexpr float kSampleScale = 3.0517578125e-05f;    // 1 / 32768: 16-bit sample to -1..1
constexpr size_t kBytesPerSample = sizeof(int16_t);  // the forced MPG123_ENC_SIGNED_16

class Mp3Source : public SampleSource {
  public:
    explicit Mp3Source(mpg123_handle* handle) : handle_(handle), block_(mpg123_outblock(handle)) {}
    ~Mp3Source() override { mpg123_delete(handle_); }  // also closes the file

    bool open(const std::string& path);
    size_t read(float* out, size_t capacity) override;
    uint64_t bytes_read() const override { return byte_total_; }
    size_t block_samples() const override { return block_.size() / kBytesPerSample; }

  private:
    bool keepsForcedFormat() const;
    size_t convert(float* out, size_t bytes);

    mpg123_handle* handle_;
    std::vector<unsigned char> block_;
    uint64_t byte_total_ = 0;
    bool ended_ = false;
};

// Steps up to the forced output format; false after printing the failure.
bool Mp3Source::open(const std::string& path) {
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

size_t Mp3Source::convert(float* out, size_t bytes) {
    const size_t count = bytes / kBytesPerSample;  // whole samples only
    const auto* first = reinterpret_cast<const int16_t*>(block_.data());
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(first[i]) * kSampleScale;
    byte_total_ += bytes;
    return count;
}

size_t Mp3Source::read(float* out, size_t capacity) {
    const size_t room = std::min(block_.size(), capacity * kBytesPerSample);
    while (!ended_) {
        size_t done = 0;
        const int result = mpg123_read(handle_, block_.data(), room, &done);
        if (result == MPG123_OK || result == MPG123_DONE) {
            ended_ = result == MPG123_DONE;
        } else if (result == MPG123_NEW_FORMAT) {
            if (!keepsForcedFormat()) {
                logWarning(
                    "Warning: MP3 format changed mid-stream; keeping the samples read before it\n");
                ended_ = true;
            }
        } else {
            // A file cut short or damaged: what was decoded so far is kept.
            logWarning("Warning: MP3 decoding stopped early: %s\n", mpg123_strerror(handle_));
            ended_ = true;
        }
        if (done > 0) return convert(out, done);
    }
    return 0;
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
