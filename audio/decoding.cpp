// MP3 loading: the whole file decoded by libmpg123 into interleaved floats in memory.

#include <mpg123.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "audio/mp3_player.h"

namespace AudioAnalysis {

namespace {

constexpr float kSampleScale = 3.0517578125e-05f;  // 1 / 32768: 16-bit sample to -1..1

// What the decoder delivered, before it is committed to the player.
struct DecodedStream {
    long rate = 0;  // Hz
    int channels = 0;
    double duration = 0.0;       // seconds; 0 when the library cannot tell the length
    std::vector<float> samples;  // converted block by block: no second whole-song copy
    uint64_t byte_total = 0;
};

// mpg123 opens directories and devices happily and fails later with an obscure message.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whole-song buffers are filled page by page; with 4 KB pages every fault costs more than the
// samples it holds, so ask for huge pages where the kernel offers them.
template <typename T>
void adviseHugePages(const std::vector<T>& buffer) {
    const uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer.data()) + page - 1) & ~(page - 1);
    const uintptr_t end =
        reinterpret_cast<uintptr_t>(buffer.data() + buffer.capacity()) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void appendBlock(DecodedStream& stream, const unsigned char* block, size_t bytes) {
    const size_t count = bytes / 2;  // whole 16-bit samples only
    const auto* first = reinterpret_cast<const int16_t*>(block);
    for (size_t i = 0; i < count; ++i)
        stream.samples.push_back(static_cast<float>(first[i]) * kSampleScale);
    stream.byte_total += bytes;
}

// A mid-stream format change is harmless when it lands on the format we forced.
bool keepsForcedFormat(mpg123_handle* handle, const DecodedStream& stream) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return false;
    return rate == stream.rate && channels == stream.channels && encoding == MPG123_ENC_SIGNED_16;
}

void readAllBlocks(mpg123_handle* handle, DecodedStream& stream) {
    std::vector<unsigned char> block(mpg123_outblock(handle), 0);
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle, block.data(), block.size(), &done);
        if (result == MPG123_OK || result == MPG123_DONE) {
            appendBlock(stream, block.data(), done);
            if (result == MPG123_DONE) return;
        } else if (result == MPG123_NEW_FORMAT) {
            appendBlock(stream, block.data(), done);
            if (keepsForcedFormat(handle, stream)) continue;
            std::cerr << "Warning: MP3 format changed mid-stream; keeping the "
                      << stream.samples.size() << " samples read before it" << std::endl;
            return;
        } else {
            // A file cut short or damaged: what was decoded so far is kept.
            std::cerr << "Warning: MP3 decoding stopped early: " << mpg123_strerror(handle)
                      << std::endl;
            return;
        }
    }
}

// Steps up to the forced output format; false after printing the failure.
bool openStream(mpg123_handle* handle, const std::string& path, DecodedStream& stream) {
    if (!isRegularFile(path) || mpg123_open(handle, path.c_str()) != MPG123_OK) {
        std::cerr << "Failed to open MP3 file: " << path << std::endl;
        return false;
    }
    int encoding = 0;
    if (mpg123_getformat(handle, &stream.rate, &stream.channels, &encoding) != MPG123_OK) {
        std::cerr << "Failed to get MP3 format" << std::endl;
        return false;
    }
    std::cout << "MP3 Format: " << stream.rate << "Hz, " << stream.channels
              << " channels, encoding=" << encoding << std::endl;
    if (mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, stream.rate, stream.channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        std::cerr << "Failed to set MP3 format" << std::endl;
        return false;
    }
    return true;
}

void measureLength(mpg123_handle* handle, DecodedStream& stream) {
    const off_t length = mpg123_length(handle);
    if (length < 0) {
        std::cerr << "Warning: Could not determine MP3 length" << std::endl;
        return;
    }
    stream.duration = static_cast<double>(length) / static_cast<double>(stream.rate);
    std::cout << "MP3 Duration: " << stream.duration << " seconds" << std::endl;
    // One allocation at about the final size keeps the peak near the data itself.
    stream.samples.reserve(static_cast<size_t>(length) * stream.channels +
                           mpg123_outblock(handle) / 2);
    adviseHugePages(stream.samples);
}

bool decodeFile(const std::string& path, DecodedStream& stream) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) {
        std::cerr << "Failed to create mpg123 handle" << std::endl;
        return false;
    }
    const bool opened = openStream(handle, path, stream);
    if (opened) {
        measureLength(handle, stream);
        std::cout << "Reading MP3 data..." << std::endl;
        readAllBlocks(handle, stream);
    }
    mpg123_delete(handle);  // also closes the file
    return opened;
}

}  // namespace

bool MP3Player::load(const std::string& path) {
    stop();
    return load_mp3_file(path);
}

bool MP3Player::is_loaded() const {
    return !audio_data.empty();
}

bool MP3Player::load_mp3_file(const std::string& path) {
    DecodedStream stream;
    if (!decodeFile(path, stream)) return false;
    if (stream.samples.empty()) {
        std::cerr << "No audio data read from MP3 file" << std::endl;
        return false;
    }
    std::cout << "Read " << stream.byte_total << " bytes, " << stream.samples.size() << " samples"
              << std::endl;

    std::lock_guard<std::mutex> lock(audio_mutex);
    audio_data = std::move(stream.samples);
    channels = static_cast<uint64_t>(stream.channels);
    total_samples = audio_data.size();
    sample_rate = static_cast<int32_t>(stream.rate);
    current_file = path;
    std::cout << "Converted to " << total_samples << " float samples" << std::endl;
    std::cout << "Sample rate: " << sample_rate << "Hz, Channels: " << channels << std::endl;
    // Committed only now, so a failed load never leaves a duration that belongs to another file.
    duration = stream.duration;
    if (stream.duration == 0.0) {
        duration =
            static_cast<double>(total_samples) / (static_cast<double>(sample_rate) * channels);
        std::cout << "Estimated duration: " << duration.load() << " seconds" << std::endl;
    }
    return true;
}

}  // namespace AudioAnalysis
