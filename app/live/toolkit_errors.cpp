// SPDX-License-Identifier: GPL-3.0-or-later
// freeglut's fatal errors (no display, no visual, a call without a window) end the process;
// say so plainly, with one prefix.

#include "app/live/toolkit_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/log.h"

std::string toolkitErrorText(const char* format, va_list args) {
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length <= 0) return "";
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);

    const char* words = text.data();
    while (*words == ' ') ++words;
    const char* const marker = "ERROR:";
    if (std::strncmp(words, marker, std::strlen(marker)) == 0) {
        words += std::strlen(marker);
        while (*words == ' ') ++words;
    }
    return words;
}

void reportToolkitError(const char* format, va_list args) {
    logError("Error: %s\n", toolkitErrorText(format, args).c_str());
    std::exit(1);
}
