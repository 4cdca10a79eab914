# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the test and long-run scripts: starts an Xvfb of our own on the first free
# display from FIRST to LAST with a screen of SIZE (WxH), exports DISPLAY and sets xvfb_pid.
# Returns non-zero when no display could be started.
start_private_xvfb() {  # start_private_xvfb FIRST LAST SIZE
    local first="$1" last="$2" size="$3" n
    xvfb_pid=""
    for n in $(seq "$first" "$last"); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp > "/tmp/tavorine-xvfb-$n.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [[ -e /tmp/.X11-unix/X$n ]] && break
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2> /dev/null && [[ -e /tmp/.X11-unix/X$n ]]; then
            export DISPLAY=":$n"
            return 0
        fi
        xvfb_pid=""
    done
    return 1
}
