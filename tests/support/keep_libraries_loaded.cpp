// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the sanitizer test runs: libraries are never unloaded, so the leak
// checker at exit can still name the third-party library (the GL driver, chiefly) that
// made an allocation, and the library-name suppressions can match it.

extern "C" int dlclose(void*) {
    return 0;
}
