#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A PulseAudio daemon of the tests' own, in the foreground, that touches none of the user's
# sound set-up:
#   - user mode (no --system), also when run as root: pulseaudio then warns that it is "not
#     intended to be run as root" and runs anyway;
#   - its runtime folder, state folder and home (for its cookie) all in DIR, so it neither
#     meets nor replaces a daemon the user already runs;
#   - -n: no default.pa, so no hardware, Bluetooth, X11 or D-Bus modules; only the native
#     protocol on DIR/native (anonymous: any local client may connect, as root or not) and
#     one null sink, "tavorine_test", which is the default output and whose monitor,
#     "Monitor of Tavorine test output", is the default input;
#   - --exit-idle-time=-1: it stays up however long no client is connected.
# Clients reach it with PULSE_SERVER=unix:DIR/native. Whoever starts it stops it by its PID.
# Usage: pulseaudio-test-server.sh DIR
set -euo pipefail
dir="$1"
mkdir -p "$dir/runtime" "$dir/state"
chmod 700 "$dir" "$dir/runtime"
export HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime"
export PULSE_STATE_PATH="$dir/state"
unset PULSE_SERVER
exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-target=stderr --log-level=warning \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=tavorine_test sink_properties=\"device.description='Tavorine test output'\""
