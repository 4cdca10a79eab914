// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output sent elsewhere for a scope, at the descriptor level, so that it also catches
// lines the engine prints itself.
#pragma once

class StdoutRedirect {
  public:
    // Sends standard output to `descriptor` (which the caller may close afterwards); a
    // negative one leaves it where it is.
    explicit StdoutRedirect(int descriptor);
    ~StdoutRedirect();  // flushes what was printed meanwhile and restores standard output
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

  private:
    int saved_ = -1;
};
