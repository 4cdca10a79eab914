// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output moved and restored with dup/dup2, flushed on both sides of the move.

#include "app/stdout_redirect.h"

#include <unistd.h>

#include <cstdio>

StdoutRedirect::StdoutRedirect(int descriptor) {
    std::fflush(stdout);
    if (descriptor < 0) return;
    saved_ = dup(STDOUT_FILENO);
    dup2(descriptor, STDOUT_FILENO);
}

StdoutRedirect::~StdoutRedirect() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}
