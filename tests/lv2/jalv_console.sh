# Sourced by the LV2 tool tests: a home of the test's own with the bundle on its LV2 path,
# JACK's dummy server, and jalv without a UI driven through its console.

# A temporary folder ($work, removed at exit, with the JACK server the test started) that is
# the test's HOME, and the bundle alone on the LV2 path.
#   lv2_test_home BUNDLE
lv2_test_home() {
    work="$(mktemp -d)"
    jack_pid=""
    trap '[ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null; rm -rf "$work"' EXIT
    export HOME="$work/home"
    mkdir -p "$HOME" "$work/lv2"
    cp -r "$1" "$work/lv2/"
    export LV2_PATH="$work/lv2"
}

# JACK on its dummy driver (no sound card), under a server name of the test's own; returns
# once the server answers.
#   start_dummy_jack NAME
start_dummy_jack() {
    export JACK_DEFAULT_SERVER="$1-$$"
    jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$work/jackd.log"; echo "jackd -d dummy did not start"; exit 1; }
}

# jalv without a UI, driven through its console: its output goes to the log line by line, so
# the test waits for what jalv prints, not for a time.
#   jalv_console LOG COMMANDS [jalv arguments...]
# Starts jalv and waits until it has listed the plug-in's controls (it does once the
# plug-in runs; Mix is the last), gives it the commands (one a line) and closes its input:
# jalv answers each command in turn and ends. At most 20 s in all.
jalv_console() {
    local log=$1 commands=$2 fifo host input _
    shift 2
    fifo="$(mktemp -u "${TMPDIR:-/tmp}/jalv-console.XXXXXX")"
    mkfifo "$fifo"
    timeout 20 stdbuf -oL jalv "$@" <"$fifo" >"$log" 2>&1 &
    host=$!
    exec {input}>"$fifo"
    rm -f "$fifo"
    for _ in $(seq 1 200); do
        grep -q "^MIX = " "$log" 2>/dev/null && break
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    # In a subshell: a jalv that has died already leaves the writer a SIGPIPE.
    (printf '%s\n' "$commands" >&"$input") 2>/dev/null || true
    exec {input}>&-
    wait "$host" || true
}
