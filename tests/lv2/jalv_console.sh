# Sourced by the LV2 tool tests. jalv without a UI, driven through its console: its output
# goes to the log line by line, so the test waits for what jalv prints, not for a time.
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
