#!/usr/bin/env bash
# jalv, a host nobody here wrote, opens projects whose plug-in state is damaged or absurd:
#   - state strings whose byte count is negative, beyond 32 bits or beyond any number (they
#     made JUCE's decoder throw std::bad_alloc into the host: "terminate called");
#   - editor sizes no window can have (2000000 x 600 and 100000 x 100000 crashed jalv.gtk3 in
#     the software renderer; 2147483647 x 2147483647 with SIGBUS; 1 x 1 opened an unusable window).
# The host must live on; the editor opens inside its limits at the pedal's 7:6.
# usage: jalv_state_test.sh LV2_BUNDLE
set -euo pipefail
bundle="$(realpath "$1")"
uri="https://orvalis.com/plugins/hollowtide"

for tool in jalv jalv.gtk3 jackd xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup.sh"; exit 1; }
done
# shellcheck source=jalv_console.sh
source "$(dirname "${BASH_SOURCE[0]}")/jalv_console.sh"

lv2_test_home "$bundle"

# A jalv save folder holding the given plug-in state string.
state_folder() { # folder state-string
    mkdir -p "$1"
    cat > "$1/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
TTL
    cat > "$1/state.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$2" ] .
TTL
}

# The plug-in's own state string for a document: "<count>.<bytes>" in JUCE's base64 alphabet.
state_string() { # document
    /usr/bin/python3 - "$1" <<'PY'
import struct, sys
document = sys.argv[1].encode()
block = b"VC2!" + struct.pack("<I", len(document)) + document + b"\0"
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(block, "little")
print(f"{len(block)}." + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(block) * 8 + 5) // 6)))
PY
}

start_dummy_jack hollowtide-state

status=0
rest="$(state_string '<Hollowtide_Preset presetName="Kept" Power="1" Feedback="0.5" Delay="0.25"/>')"
rest="${rest#*.}"

# --- damaged state strings: jalv without a UI lives on and shows its controls -----------
for count in -1 4294967295 99999999999999999999 18446744073709551616 2147483648; do
    state_folder "$work/count-$count" "$count.$rest"
    jalv_console "$work/count-$count.log" "controls" -l "$work/count-$count" "$uri"
    # The controls twice: once when the plug-in runs, once more as the answer to "controls".
    if grep -q "terminate called\|Segmentation\|Aborted" "$work/count-$count.log" \
        || [ "$(grep -c "^EFBK = " "$work/count-$count.log")" -lt 2 ]; then
        echo "FAIL: a state string counting $count bytes took jalv down"; tail -5 "$work/count-$count.log"; status=1
    else
        echo "jalv lives on with a state string counting $count bytes"
    fi
done

# --- absurd editor sizes: jalv.gtk3 opens the pedal's editor inside its limits ----------
if [ -z "${DISPLAY:-}" ]; then
    echo "no X server: the editor sizes are not tried (tools/test.sh starts Xvfb)"
    exit $status
fi
for size in "2000000 600" "100000 100000" "2147483647 2147483647" "1 1"; do
    set -- $size
    name="size-$1x$2"
    state_folder "$work/$name" "$(state_string "<Hollowtide_Preset presetName=\"Huge\" Power=\"1\" newCurrentWidth=\"$1\" newCurrentHeight=\"$2\" isHQ=\"0\"/>")"
    jalv.gtk3 -l "$work/$name" "$uri" >"$work/$name.log" 2>&1 &
    host=$!
    window=""
    for _ in $(seq 1 40); do
        sleep 0.5
        kill -0 "$host" 2>/dev/null || break
        window="$(xdotool search --pid "$host" --onlyvisible --name "Hollowtide" 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
    done
    sleep 2
    if ! kill -0 "$host" 2>/dev/null; then
        wait "$host" || true
        echo "FAIL: jalv.gtk3 died opening the editor on a size of $1 x $2"; tail -5 "$work/$name.log"; status=1
        continue
    fi
    # The editor is the largest child of jalv's window: inside the limits, at 7:6.
    editor="$(xdotool search --pid "$host" 2>/dev/null | while read -r w; do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"; echo "$WIDTH $HEIGHT"; done \
        | awk '$1 >= 466 && $1 <= 1050 && ($2 * 7 - $1 * 6 < 7) && ($1 * 6 - $2 * 7 < 7) { print; exit }')"
    kill "$host" 2>/dev/null; wait "$host" 2>/dev/null || true
    if [ -z "$editor" ]; then
        echo "FAIL: no editor window inside the limits for a size of $1 x $2"; status=1
    else
        echo "jalv.gtk3 opens the editor at $editor for a remembered $1 x $2"
    fi
done
exit $status
