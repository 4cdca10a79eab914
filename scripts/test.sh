#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tavorine three ways and runs the whole suite under a private Xvfb:
#   build/       the normal build, every test;
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build-tsan/  ThreadSanitizer, the tests labelled "threads" (the audio engine's threads).
# Exits non-zero when any test fails.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash scripts/install-deps.sh --tests || exit 1

jobs="$(nproc)"
build() {  # build DIR SANITIZER [TARGETS...]
    local dir="$1" sanitizer="$2"
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORINE_SANITIZER="$sanitizer" \
        > /dev/null || return 1
    if [[ $# -gt 0 ]]; then
        cmake --build "$dir" -j "$jobs" --target "$@"
    else
        cmake --build "$dir" -j "$jobs"
    fi
}

# A free display number, and an Xvfb that dies with this script.
source "$repo/scripts/private-xvfb.sh"
if ! start_private_xvfb 91 160 1280x800; then
    echo "Could not start Xvfb" >&2
    exit 1
fi
trap 'kill "$xvfb_pid" 2> /dev/null' EXIT

supp="$repo/tests/sanitizers"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mkdir -p "$repo/test-artifacts"
status=0

echo "== Normal build =="
if build build none; then
    ctest --test-dir build --output-on-failure -j "$jobs" || status=1
else
    status=1
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
if build build-asan address; then
    LD_PRELOAD="$repo/build-asan/tests/libtavorine_keep_loaded.so" \
    ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:detect_stack_use_after_return=0" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
else
    status=1
fi

echo "== ThreadSanitizer (engine threads) =="
if build build-tsan thread thread_tests; then
    TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=0:second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure -L threads --no-tests=error -j "$jobs" \
        || status=1
else
    status=1
fi

exit $status
