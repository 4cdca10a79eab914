// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to video/: a movie is written under a hidden name beside its destination and takes
// that name only once it is whole, so nothing unfinished ever sits at OUT.
#pragma once

#include <string>

// A fresh empty file ".NAME.XXXXXX.part" beside `destination` (NAME cut short where the whole
// would be too long for the directory) in *partPath; false with a reason naming `shownPath`.
bool createPartFile(const std::string& destination, const std::string& shownPath,
                    std::string* partPath, std::string* error);
// Renames the finished part file to `destination`; without `replace`, a file that appeared
// there meanwhile stays, and the part file is kept (its name in the reason). *partPath is
// cleared unless the part file is left for the caller to remove.
bool claimDestination(std::string* partPath, const std::string& destination, bool replace,
                      const std::string& shownPath, std::string* error);
