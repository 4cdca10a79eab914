// SPDX-License-Identifier: GPL-3.0-or-later
// What the program says when the windowing toolkit reports a fatal error.
#pragma once

#include <cstdarg>
#include <string>

// The toolkit's message with its own " ERROR: " marker removed, so it can follow ours.
std::string toolkitErrorText(const char* format, va_list args);

// Installed as the toolkit's error function: prints "Error: <its words>" and exits with 1.
void reportToolkitError(const char* format, va_list args);
