#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Tavorine needs; with --tests also what the test suite needs.
# Does nothing (and needs no network) when everything is already installed.
set -euo pipefail

packages=(g++ cmake pkg-config freeglut3-dev libglew-dev libglm-dev libsdl2-dev libmpg123-dev
          libsndfile1-dev libcli11-dev libegl-dev libegl1-mesa-dev libavformat-dev libavcodec-dev
          libswscale-dev libswresample-dev libavutil-dev libgl1-mesa-dri lame dpkg-dev file
          libaubio-dev libpulse-dev)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(xvfb xdotool x11-utils imagemagick sox mpg123 libgtest-dev libgmock-dev
               libbenchmark-dev ffmpeg flac desktop-file-utils groff-base man-db ccache
               pulseaudio pulseaudio-utils lintian appstream git aubio-tools parallel)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
