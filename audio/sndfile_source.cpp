// SPDX-License-Identifier: GPL-3.0-or-later
// WAV, FLAC, Ogg Vorbis and Opus decoding with libsndfile, straight to floats.

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>

#include "audio/sample_sources.h"
#include "common/log.h"

namespace AudioAnalysis {

namespace {

// Frames asked for per read. read() never exceeds it, and block_samples() reports it in samples:
// 4096 frames of stereo are 8192 samples.
constexpr sf_count_t kBlockFrames = 4096;
// SDL opens no sound device of more channels (7.1): a file with more would load, but never
// be heard.
constexpr int kMostChannels = 8;

// Picks a label from the container bits alone. Ogg is the one container split by its encoding
// bits: the Opus subtype reads "Opus", and any other Ogg encoding reads "Ogg Vorbis". Containers
// not listed read "Audio".
std::string kindOf(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return "WAV";
        case SF_FORMAT_FLAC:
            return "FLAC";
        case SF_FORMAT_OGG:
            return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "Opus" : "Ogg Vorbis";
        default:
            return "Audio";
    }
}

// Asks libsndfile to name the encoding subtype. A failed query or a missing name gives "?".
std::string encodingName(SNDFILE* file, int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(file, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "?";
    return info.name;
}

// Owns the open SNDFILE handle and closes it when destroyed. Once a read returns nothing, every
// later read returns 0 without touching the file.
class SndfileSource : public SampleSource {
  public:
    SndfileSource(SNDFILE* file, const SF_INFO& info, uint64_t file_bytes) : file_(file) {
        format_.rate = info.samplerate;
        format_.channels = info.channels;
        // Streams without a stated length report 0 or the largest count.
        format_.frames = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
        format_.kind = kindOf(info.format);
        format_.file_bytes = file_bytes;
    }
    ~SndfileSource() override { sf_close(file_); }

    size_t read(float* out, size_t capacity) override {
        if (ended_) return 0;
        // Whole frames only: the smaller of one block and the frames that fit in capacity. A
        // capacity of 10000 in stereo fits 5000 frames, so the read asks for 4096.
        const sf_count_t frames = std::min<sf_count_t>(
            kBlockFrames, static_cast<sf_count_t>(capacity) / format_.channels);
        const sf_count_t got = sf_readf_float(file_, out, frames);
        // End of stream and a decoding error both arrive here. sf_error separates them, so only an
        // error logs a warning.
        if (got <= 0) {
            ended_ = true;
            if (sf_error(file_) != SF_ERR_NO_ERROR) {
                logWarning("Warning: %s decoding stopped early: %s\n", format_.kind.c_str(),
                           sf_strerror(file_));
            }
            return 0;
        }
        // Returns interleaved samples, not frames: 4096 stereo frames give 8192.
        return static_cast<size_t>(got) * format_.channels;
    }
    // The whole file has been read once decoding ends.
    uint64_t bytes_read() const override { return format_.file_bytes; }
    size_t block_samples() const override { return kBlockFrames * format_.channels; }

  private:
    SNDFILE* file_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<SampleSource> open_sndfile_source(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        logError("Failed to read audio file: %s (%s)\n", path.c_str(), sf_strerror(nullptr));
        return nullptr;
    }
    // Out-of-range channel counts and rates are refused before any decoding. No source owns the
    // handle yet, so it is closed here.
    if (info.channels < 1 || info.channels > kMostChannels || info.samplerate < kLowestSampleRate ||
        info.samplerate > kHighestSampleRate) {
        logError(
            "Failed to read audio file: %s (%d channels at %d Hz cannot be played: up to %d "
            "channels at %ld to %ld Hz can)\n",
            path.c_str(), info.channels, info.samplerate, kMostChannels, kLowestSampleRate,
            kHighestSampleRate);
        sf_close(file);
        return nullptr;
    }
    // The status is zeroed first, so if stat fails the source reports 0 file bytes.
    struct stat status {};
    stat(path.c_str(), &status);
    auto source =
        std::make_unique<SndfileSource>(file, info, static_cast<uint64_t>(status.st_size));
    // The file handle is still open here. The source holds the same handle, so encodingName can
    // still query it.
    logInfo("%s Format: %dHz, %d channels, encoding=%s\n", source->format().kind.c_str(),
            info.samplerate, info.channels, encodingName(file, info.format).c_str());
    return source;
}

}  // namespace AudioAnalysis
