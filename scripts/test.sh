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
# A sound server of our own (scripts/pulseaudio-test-server.sh) for the capture tests, which
# play into its null sink with paplay; only the daemon started here is stopped, by its PID.
pulse_dir="$(mktemp -d /tmp/tavorine-pulse.XXXXXX)"
bash "$repo/scripts/pulseaudio-test-server.sh" "$pulse_dir" > "$pulse_dir/log" 2>&1 &
pulse_pid=$!
trap 'kill "$xvfb_pid" "$pulse_pid" 2> /dev/null' EXIT
for _ in $(seq 50); do
    PULSE_SERVER="unix:$pulse_dir/native" pactl info > /dev/null 2>&1 && break
    sleep 0.1
done
if PULSE_SERVER="unix:$pulse_dir/native" pactl info > /dev/null 2>&1; then
    export PULSE_SERVER="unix:$pulse_dir/native"
else
    echo "Could not start PulseAudio (see $pulse_dir/log): the sound-server tests are skipped" >&2
fi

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
    # intercept_tls_get_addr=0: the leak checker can take a GL driver thread's dynamic TLS block
    # for an older glibc's layout, depending only on where the block lands, and then crashes
    # scanning a bogus range after every test has passed.
    LD_PRELOAD="$repo/build-asan/tests/libtavorine_keep_loaded.so" \
    ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0" \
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
