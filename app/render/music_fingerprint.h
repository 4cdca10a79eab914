// SPDX-License-Identifier: GPL-3.0-or-later
// A cheap fingerprint of a music file, so that segments rendered on other machines can be
// matched to the file a join is given without reading the whole file.
#pragma once

#include <string>

// "BYTES:HASH": the file's size and a 64-bit FNV-1a hash of its first and last mebibyte, in
// hexadecimal; empty when the file cannot be read.
std::string musicFingerprint(const std::string& path);
