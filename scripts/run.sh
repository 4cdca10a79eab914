#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tavorine and starts it: with no argument on the bundled track, else on your MP3.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$repo/build" --target tavorine velquor_track -j "$(nproc)"
# With no argument the program finds build/velquor.mp3 beside itself.
exec "$repo/build/tavorine" "$@"
