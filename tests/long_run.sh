#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Long run (not part of the suite): the program on the bundled track under a private Xvfb,
# through both phases and many shuffle-earthquake-Pong cycles. Every 10 s it records resident
# memory, thread count, the sound written so far and whether the window still changes.
#
#   bash tests/long_run.sh [seconds=600] [build-dir=build]
#
# The screen is LONG_RUN_SCREEN (default 800x500, the program's own window size): the full
# screen window is drawn by the software renderer, and a smaller one leaves time for more
# cycles on a shared machine.
#
# Exits non-zero when the program ends early, stops drawing or playing, or when its memory
# grows by more than LONG_RUN_MAX_GROWTH_KB (default 16384) after the first cube cycle.
# The samples land in test-artifacts/long_run.tsv, the program's output in long_run.log.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
build="$(cd "$repo" && realpath -m "${2:-build}")"
max_growth_kb="${LONG_RUN_MAX_GROWTH_KB:-16384}"
screen="${LONG_RUN_SCREEN:-800x500}"
interval=10
artifacts="$repo/test-artifacts"
mkdir -p "$artifacts"
table="$artifacts/long_run.tsv"
log="$artifacts/long_run.log"

if [[ ! -x "$build/tavorine" || ! -f "$build/velquor.mp3" ]]; then
    echo "== Building the program and the bundled track into $build =="
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null &&
        cmake --build "$build" -j "$(nproc)" --target tavorine velquor_track || exit 1
fi

# A free display of our own, gone with this script.
source "$repo/scripts/private-xvfb.sh"
if ! start_private_xvfb 161 199 "$screen"; then
    echo "Could not start Xvfb" >&2
    exit 1
fi

# What the sound device is given goes to a sparse file that is emptied at every sample: its
# size keeps counting the bytes played while it takes no room.
sound="$(mktemp /tmp/tavorine-long-run-XXXXXX.raw)"
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2> /dev/null
    kill "$xvfb_pid" 2> /dev/null
    rm -f "$sound"
}
trap cleanup EXIT

cd "$build" || exit 1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" ./tavorine velquor.mp3 > "$log" 2>&1 &
program_pid=$!

status_field() {  # status_field NAME: a field of /proc/PID/status, number only
    awk -v name="$1:" '$1 == name { print $2 }' "/proc/$program_pid/status" 2> /dev/null
}
screen_hash() {
    import -window root -depth 8 rgb:- 2> /dev/null | md5sum | cut -c1-12
}
count_lines() {
    grep -c -F -- "$1" "$log" 2> /dev/null
}

printf 'seconds\trss_kb\tthreads\tsound_bytes\tscreen\tphase\tshuffles\tearthquakes\tpong_starts\tscores\n' \
    > "$table"
started=$SECONDS
failures=()
previous_hash=""
previous_sound=0
unchanged_screens=0
while ((SECONDS - started < seconds)); do
    sleep "$interval"
    if ! kill -0 "$program_pid" 2> /dev/null; then
        failures+=("the program ended after $((SECONDS - started)) s")
        break
    fi
    elapsed=$((SECONDS - started))
    rss="$(status_field VmRSS)"
    threads="$(status_field Threads)"
    played="$(stat -c %s "$sound")"
    truncate -s 0 "$sound"
    hash="$(screen_hash)"
    phase=grid
    grep -q "Transitioning to Rubik's Cube demo" "$log" && phase=cube
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$elapsed" "$rss" "$threads" "$played" \
        "$hash" "$phase" "$(count_lines 'Starting automatic shuffle sequence')" \
        "$(count_lines 'Solve complete. Starting earthquake transition.')" "$(count_lines 'Starting Pong game!')" \
        "$(count_lines 'player scores!')" >> "$table"
    # The sound file restarts at 0 bytes each time but the device writes on at its offset.
    if ((played <= previous_sound)); then
        failures+=("no sound was played between $((elapsed - interval)) s and $elapsed s")
    fi
    previous_sound=$played
    if [[ "$hash" == "$previous_hash" ]]; then
        unchanged_screens=$((unchanged_screens + 1))
        # The phase switch may hold one picture while the cube demo is built.
        ((unchanged_screens > 1)) && failures+=("the picture did not change by $elapsed s")
    else
        unchanged_screens=0
    fi
    previous_hash=$hash
done
if kill -0 "$program_pid" 2> /dev/null; then
    kill "$program_pid"
    wait "$program_pid" 2> /dev/null
fi
program_pid=""

column -t -s $'\t' "$table"
# The first cube cycle ends when the second shuffle starts.
summary="$(awk -F'\t' -v max="$max_growth_kb" '
    NR == 1 { next }
    { rows++; last_rss = $2; last_threads = $3; last = $0 }
    rows == 1 { first_rss = $2; first_threads = $3 }
    $7 >= 2 && !base_rss { base_rss = $2; base_threads = $3; base_at = $1 }
    END {
        split(last, l, "\t")
        printf "RSS first %d kB, after the first cube cycle (%s s) %d kB, last %d kB\n",
            first_rss, base_at ? base_at : "-", base_rss, last_rss
        printf "threads first %d, after the first cube cycle %d, last %d\n",
            first_threads, base_threads, last_threads
        printf "cube cycles (shuffles) %d, earthquakes %d, Pong starts %d, points %d\n",
            l[7], l[8], l[9], l[10]
        if (!base_rss) { print "FAIL: the first cube cycle never ended"; exit }
        if (last_rss - base_rss > max)
            printf "FAIL: memory grew by %d kB after the first cycle\n", last_rss - base_rss
        if (last_threads != base_threads) print "FAIL: the thread count changed after the first cycle"
    }' "$table")"
echo "$summary"
grep -E "Error|ERROR|Force joining|Failed" "$log" | sort | uniq -c | head -5
for failure in "${failures[@]}"; do echo "FAIL: $failure"; done
if ((${#failures[@]} > 0)) || grep -q '^FAIL' <<< "$summary"; then
    exit 1
fi
echo "Long run passed ($seconds s); samples in $table"
