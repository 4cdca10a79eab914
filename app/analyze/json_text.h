// SPDX-License-Identifier: GPL-3.0-or-later
// Text for --analyze's JSON: strings quoted so that the output is valid UTF-8 whatever bytes a
// file name holds.
#pragma once

#include <string>

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool isUtf8(const std::string& text);

// A JSON string literal, quotes included; each byte that is not part of valid UTF-8 becomes
// U+FFFD, control characters become \u escapes.
std::string jsonString(const std::string& text);

// The bytes as ASCII text: printable characters as they are, a backslash doubled, every other
// byte as \xNN; for names that are not UTF-8, so a script can still get at the real bytes.
std::string escapedBytes(const std::string& bytes);
