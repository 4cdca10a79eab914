// SPDX-License-Identifier: GPL-3.0-or-later
// JSON string literals for --analyze: UTF-8 checked sequence by sequence.

#include "app/analyze/json_text.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, 0 when the byte there starts none.
size_t utf8SequenceLength(const std::string& text, size_t at) {
    // Bytes are read as unsigned char so that the comparisons with 0x80 and above also hold where
    // plain char is signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // overlong below U+0800
        if (lead == 0xed) high = 0x9f;  // UTF-16 surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // overlong below U+10000
        if (lead == 0xf4) high = 0x8f;  // past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid: a lone 0xc3 as the last byte
    // gives 0 instead of reading past the end.
    if (at + length > text.size()) return 0;
    // Only the second byte's range depends on the lead; for example 0xe0 0x80 0x80 fails here
    // because 0x80 is below the 0xa0 that 0xe0 requires.
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

}  // namespace

bool isUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text, at);
        // One bad byte anywhere makes the whole text fail, even if the rest is valid.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        // Quote and backslash are single bytes, so testing the lead byte is enough; multi-byte
        // sequences always start at 0xc2 or above and never match here.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

std::string escapedBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is doubled so that a literal backslash in a name cannot be mistaken for
        // the start of a \xNN escape; the bytes a, 0xff give a\xff.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}
