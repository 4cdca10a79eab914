// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output's descriptor held open, and written to with every error seen.

#include "app/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool closedAtStart = false;  // descriptor 1 was closed when the program started

}  // namespace

void holdStandardOutput() {
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
    closedAtStart = true;
    // The lowest free descriptor is 1, so /dev/null lands there.
    const int placeholder = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (placeholder > STDOUT_FILENO) close(placeholder);
}

bool standardOutputWasClosed() {
    return closedAtStart;
}

bool writeStandardOutput(const std::string& text) {
    if (std::fflush(stdout) != 0) return false;
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}
