// SPDX-License-Identifier: GPL-3.0-or-later
// The music's fingerprint: its length and both ends hashed, which tells tracks apart while
// costing the same for a three-minute song and a two-hour mix.

#include "app/render/music_fingerprint.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long kHashedBytes = 1 << 20;  // at each end

std::uint64_t hashBytes(std::uint64_t hash, const std::vector<unsigned char>& bytes) {
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;  // FNV-1a's 64-bit prime
    }
    return hash;
}

bool readAt(std::FILE* file, long offset, std::vector<unsigned char>* bytes) {
    return std::fseek(file, offset, SEEK_SET) == 0 &&
           std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
}

}  // namespace

std::string musicFingerprint(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "";
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    const long hashed = size < kHashedBytes ? size : kHashedBytes;
    std::vector<unsigned char> first(hashed > 0 ? hashed : 0), last(first.size());
    const bool read = size >= 0 && readAt(file, 0, &first) && readAt(file, size - hashed, &last);
    std::fclose(file);
    if (!read) return "";
    const std::uint64_t hash = hashBytes(hashBytes(0xcbf29ce484222325ULL, first), last);
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%016" PRIx64, size, hash);
    return text;
}
