#!/usr/bin/env bash
# The standalone app's CPU use while it sits idle with its editor open: no audio, no
# parameter change, no mouse. Starts the built app on a private Xvfb display with openbox as
# the window manager and an empty HOME, waits for its window, lets it settle, then reads the
# process's own CPU time (utime + stime of all its threads, /proc/PID/stat) over a stretch
# of wall time and prints it as a percentage of one core. Beside it: the same from the
# scheduler's finer count, the process's context switches per second (two for about each
# time a thread wakes up) and the X server's share (what the app's repaints cost it).
#
#   bash bench/idle_editor_cpu.sh [--app PATH] [--seconds N] [--runs N] [--settle N] [--jack]
#
# --app      the standalone app (default: Hollowtide_artefacts/Release/Standalone/Hollowtide
#            in $HOLLOWTIDE_BUILD_DIR, or in build/)
# --seconds  length of one measurement (default 10)
# --runs     measurements, each with a fresh app, display and HOME (default 3)
# --settle   seconds between the window showing and the measurement (default 3)
# --jack     run a dummy JACK server (jackd -d dummy) so the app has an audio device that
#            runs its callbacks, as with a sound card; without it the app finds no device
#            under Xvfb here and runs no audio at all
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${HOLLOWTIDE_BUILD_DIR:-$root/build}/Hollowtide_artefacts/Release/Standalone/Hollowtide"
seconds=10
runs=3
settle=3
jack=0

while [ $# -gt 0 ]; do
    case "$1" in
        --app) app="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --jack) jack=1; shift ;;
        -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (bash tools/setup.sh installs it)" >&2; exit 1; }
done
[ "$jack" = 0 ] || command -v jackd >/dev/null || { echo "jackd is missing" >&2; exit 1; }
[ -x "$app" ] || { echo "no app at $app (bash tools/build.sh Hollowtide_Standalone)" >&2; exit 1; }

ticks_per_second=$(getconf CLK_TCK)

# CPU time of a process so far, in clock ticks: utime + stime (fields 14 and 15; the
# command name in field 2 may hold spaces, so count from the closing parenthesis).
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat") || return 1
    stat=${stat##*) }
    set -- $stat
    echo $(( ${12} + ${13} ))
}

# CPU time of all its threads so far in nanoseconds, from the scheduler's own accounting
# (finer than the clock ticks; threads that end meanwhile drop out of it).
cpu_ns() {
    local total=0 task on_cpu _
    for task in /proc/"$1"/task/*; do
        read -r on_cpu _ < "$task/schedstat" 2>/dev/null || continue
        total=$(( total + on_cpu ))
    done
    echo "$total"
}

# Context switches of all its threads so far: about two for each time a thread wakes.
switches() {
    local total=0 task
    for task in /proc/"$1"/task/*; do
        total=$(( total + $(awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "$task/status" 2>/dev/null || echo 0) ))
    done
    echo "$total"
}

pids=()
work=""
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    pids=()
    [ -z "$work" ] || rm -rf "$work"
    work=""
}
trap cleanup EXIT

one_run() {
    work=$(mktemp -d)
    mkdir -p "$work/home"

    # A display of its own: Xvfb picks a free number and writes it to the pipe.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    local xvfb=$!
    pids+=("$xvfb")
    local display
    read -r -t 10 display <&"$display_fd" || { echo "Xvfb did not start" >&2; return 1; }
    exec {display_fd}<&-
    export DISPLAY=":$display"

    # openbox runs its startup command once it manages the screen.
    HOME="$work/home" openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "$work/wm-ready" ] && break
        sleep 0.1
    done
    [ -e "$work/wm-ready" ] || { echo "openbox did not start" >&2; return 1; }

    if [ "$jack" = 1 ]; then
        HOME="$work/home" JACK_DEFAULT_SERVER="idlebench$$" jackd --no-realtime -d dummy -r 48000 -p 512 \
            >"$work/jackd.log" 2>&1 &
        pids+=($!)
        sleep 1
    fi

    HOME="$work/home" JACK_DEFAULT_SERVER="idlebench$$" XDG_CONFIG_HOME="$work/home/.config" \
        "$app" >"$work/app.log" 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")

    if ! timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Hollowtide$' >/dev/null; then
        echo "the app's window did not show (log: $(tail -3 "$work/app.log"))" >&2
        return 1
    fi
    sleep "$settle"

    local app_before x_before app_after x_after ns_before ns_after
    app_before=$(cpu_ticks "$app_pid")
    x_before=$(cpu_ticks "$xvfb")
    ns_before=$(cpu_ns "$app_pid")
    local switches_before switches_after
    switches_before=$(switches "$app_pid")
    local started ended
    started=$(date +%s%N)
    sleep "$seconds"
    app_after=$(cpu_ticks "$app_pid")
    x_after=$(cpu_ticks "$xvfb")
    ns_after=$(cpu_ns "$app_pid")
    switches_after=$(switches "$app_pid")
    ended=$(date +%s%N)

    awk -v app=$(( app_after - app_before )) -v x=$(( x_after - x_before )) -v hz="$ticks_per_second" \
        -v app_ns=$(( ns_after - ns_before )) -v ns=$(( ended - started )) \
        -v cs=$(( switches_after - switches_before )) 'BEGIN {
            s = ns / 1e9
            printf "app %.2f %% of one core (scheduler: %.2f %%), %d context switches/s   X server %.2f %%   (%d and %d ticks of 1/%d s over %.1f s)\n",
                   100 * app / hz / s, 100 * app_ns / ns, cs / s, 100 * x / hz / s, app, x, hz, s
        }'
    cleanup
}

echo "idle standalone app with its editor open ($([ "$jack" = 1 ] && echo "dummy JACK device" || echo "no audio device")), $seconds s per run"
for run in $(seq "$runs"); do
    printf 'run %d: ' "$run"
    one_run
done
