// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptor 1 as the program found it: a program started with standard output closed must not
// let the first file it opens become its standard output.
#pragma once

#include <string>

// Call first thing in main: when descriptor 1 is closed, /dev/null takes it, and
// standardOutputWasClosed() says so from then on.
void holdStandardOutput();
bool standardOutputWasClosed();

// Writes all of `text` to descriptor 1 after flushing stdout; false, with errno set, when a
// write fails (a full disk, /dev/full, a reader that went away).
bool writeStandardOutput(const std::string& text);
