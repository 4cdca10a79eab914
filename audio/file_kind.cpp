// SPDX-License-Identifier: GPL-3.0-or-later
// What a file holds, told by its first bytes rather than its name.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mp3_player.h"
#include "audio/sample_sources.h"

namespace AudioAnalysis {

namespace {

constexpr size_t kSniffBytes = 64 * 1024;  // MP3 frames may follow junk or a tag; look this far

bool startsWith(const std::vector<unsigned char>& bytes, size_t at, const char* magic) {
    const size_t length = std::strlen(magic);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, magic, length) == 0;
}

// ID3v2 tags (MP3s mostly, FLACs sometimes) come first; their size is stored 7 bits a byte.
size_t skipId3Tag(const std::vector<unsigned char>& bytes) {
    if (!startsWith(bytes, 0, "ID3") || bytes.size() < 10) return 0;
    const size_t body = (static_cast<size_t>(bytes[6] & 0x7f) << 21) |
                        (static_cast<size_t>(bytes[7] & 0x7f) << 14) |
                        (static_cast<size_t>(bytes[8] & 0x7f) << 7) | (bytes[9] & 0x7f);
    const bool footer = bytes[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

// Length in bytes of the MPEG audio frame whose header starts at `at`, 0 when it is none.
size_t mpegFrameLength(const std::vector<unsigned char>& bytes, size_t at) {
    if (at + 4 > bytes.size() || bytes[at] != 0xff || (bytes[at + 1] & 0xe0) != 0xe0) return 0;
    static const int kBitrates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // 2, II/III
    };
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int version = (bytes[at + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((bytes[at + 1] >> 1) & 3);
    const int bitrateIndex = bytes[at + 2] >> 4;
    const int rateIndex = (bytes[at + 2] >> 2) & 3;
    const int padding = (bytes[at + 2] >> 1) & 1;
    if (version == 1 || layer == 4 || rateIndex == 3) return 0;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const long bitrate = kBitrates[table][bitrateIndex] * 1000L;  // free format counts as none
    const long rate = kRates[version][rateIndex];
    if (bitrate == 0) return 0;
    if (layer == 1) return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    const long factor = (layer == 3 && !mpeg1) ? 72 : 144;
    return static_cast<size_t>(factor * bitrate / rate + padding);
}

// Two frames in a row (or one that ends the file) are MPEG audio; one lucky header in noise
// is not.
bool holdsMpegFrames(const std::vector<unsigned char>& bytes, size_t from, bool wholeFile) {
    for (size_t at = from; at + 4 <= bytes.size(); ++at) {
        const size_t length = mpegFrameLength(bytes, at);
        if (length == 0) continue;
        if (mpegFrameLength(bytes, at + length) != 0) return true;
        if (wholeFile && at + length == bytes.size()) return true;
    }
    return false;
}

}  // namespace

// Why `path` cannot be read as a file: empty when it can.
static std::string whyNotAFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    // Reading a pipe would wait for a writer, and decoding needs to seek.
    if (S_ISFIFO(info.st_mode)) return "it is a named pipe (FIFO), not a file";
    if (!S_ISREG(info.st_mode)) return "it is a device or socket, not a file";
    return "";
}

AudioFileKind identify_audio_file(const std::string& path, std::string* problem) {
    std::string why = whyNotAFile(path);
    std::ifstream in;
    if (why.empty()) {
        in.open(path, std::ios::binary);
        if (!in) why = std::strerror(errno);
    }
    if (!why.empty()) {
        if (problem) *problem = why;
        return AudioFileKind::MISSING;
    }
    std::vector<unsigned char> bytes(kSniffBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.empty()) return AudioFileKind::EMPTY;

    if ((startsWith(bytes, 0, "RIFF") || startsWith(bytes, 0, "RIFX") ||
         startsWith(bytes, 0, "RF64")) &&
        startsWith(bytes, 8, "WAVE")) {
        return AudioFileKind::WAV;
    }
    // The first page holds the codec's identification packet.
    if (startsWith(bytes, 0, "OggS"))
        return startsWith(bytes, 28, "OpusHead") ? AudioFileKind::OPUS : AudioFileKind::OGG;
    if (startsWith(bytes, 0, "FORM") &&
        (startsWith(bytes, 8, "AIFF") || startsWith(bytes, 8, "AIFC")))
        return AudioFileKind::OTHER_SNDFILE;
    const size_t afterTag = skipId3Tag(bytes);
    if (startsWith(bytes, afterTag, "fLaC")) return AudioFileKind::FLAC;
    const bool wholeFile = bytes.size() < kSniffBytes;
    if (holdsMpegFrames(bytes, afterTag, wholeFile)) return AudioFileKind::MP3;
    // A tag larger than what was read: the frames follow it, so trust the tag.
    if (afterTag > bytes.size()) return AudioFileKind::MP3;
    return AudioFileKind::UNKNOWN;
}

namespace {

struct NamedFormat {
    AudioFileKind kind;
    const char* name;        // as the messages spell it
    const char* article;     // "a" or "an", by how the name is said
    const char* extensions;  // the names' usual endings, each followed by a space
};

const NamedFormat kNamedFormats[] = {
    {AudioFileKind::MP3, "MP3", "an", ".mp3 "},
    {AudioFileKind::WAV, "WAV", "a", ".wav .wave "},
    {AudioFileKind::FLAC, "FLAC", "a", ".flac "},
    {AudioFileKind::OGG, "Ogg Vorbis", "an", ".ogg .oga "},
    {AudioFileKind::OPUS, "Opus", "an", ".opus .ogg "},
    {AudioFileKind::OTHER_SNDFILE, "AIFF", "an", ".aif .aiff .aifc "},
};

std::string lowerCaseExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool endsAs(const NamedFormat& format, const std::string& extension) {
    return !extension.empty() &&
           std::string(format.extensions).find(extension + " ") != std::string::npos;
}

}  // namespace

AudioFormatGuess guess_audio_format(const std::string& path) {
    const AudioFileKind kind = identify_audio_file(path);
    const std::string extension = lowerCaseExtension(path);
    const NamedFormat* chosen = &kNamedFormats[0];  // what the program was first made for
    for (const NamedFormat& format : kNamedFormats) {
        if (format.kind == kind) chosen = &format;
    }
    if (chosen->kind != kind) {
        for (const NamedFormat& format : kNamedFormats) {
            if (endsAs(format, extension)) {
                chosen = &format;
                break;
            }
        }
    }
    AudioFormatGuess guess;
    guess.readable = kind != AudioFileKind::MISSING;
    guess.name = chosen->name;
    guess.article = chosen->article;
    // MP3 keeps its old test: ".mp3" anywhere in the path, capitals not counted.
    guess.named_so = chosen->kind == AudioFileKind::MP3 ? path.find(".mp3") != std::string::npos
                                                        : endsAs(*chosen, extension);
    return guess;
}

}  // namespace AudioAnalysis
