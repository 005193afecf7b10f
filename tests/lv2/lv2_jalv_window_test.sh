#!/usr/bin/env bash
# The LV2 editor inside jalv.gtk3, where suil embeds it in a GTK window: when the host's
# window is resized (here with xdotool, as a window manager does for the user), the pedal
# follows it at its proportions and no unfilled band is left to the right or below. On an
# X server of its own (Xvfb) with a window manager (openbox), the window's picture is read
# back and the uniform strips along its right and bottom edges are measured, for a larger
# window, a wider one and a smaller, taller one.
#   usage: lv2_jalv_window_test.sh LV2_BUNDLE
set -euo pipefail
bundle="$(cd "$1" && pwd)"
uri="https://orvalis.com/plugins/hollowtide"

for tool in jalv.gtk3 jackd Xvfb openbox xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup.sh"; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup()
{
    # The pictures stay where the build keeps the editor tests' screenshots, when named.
    if [ -n "${HOLLOWTIDE_SCREENSHOT_DIR:-}" ]; then
        mkdir -p "$HOLLOWTIDE_SCREENSHOT_DIR" && cp "$work"/jalv-*.png "$HOLLOWTIDE_SCREENSHOT_DIR/" 2>/dev/null || true
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/lv2"
cp -r "$bundle" "$work/lv2/"
export LV2_PATH="$work/lv2"

# An X server nobody else draws on.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

export JACK_DEFAULT_SERVER="hollowtide-window-test-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
# The server is up when a client can connect to it.
jack_wait -w -t 10 >/dev/null 2>&1 || { cat "$work/jackd.log"; echo "jackd -d dummy did not start"; exit 1; }

jalv.gtk3 "$uri" >"$work/jalv.log" 2>&1 &
pids+=($!)
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Hollowtide$' | head -1)" \
    || { cat "$work/jalv.log"; echo "jalv.gtk3 showed no window"; exit 1; }
sleep 3

check()
{
    local width="$1" height="$2"
    xdotool windowsize "$window" "$width" "$height"
    sleep 2
    # Where the window's inside is on the screen, as the X server says.
    local info x y w h
    info="$(xwininfo -id "$window")"
    x="$(echo "$info" | awk '/Absolute upper-left X/ {print $NF}')"
    y="$(echo "$info" | awk '/Absolute upper-left Y/ {print $NF}')"
    w="$(echo "$info" | awk '/^ *Width:/ {print $NF}')"
    h="$(echo "$info" | awk '/^ *Height:/ {print $NF}')"
    /usr/bin/python3 - "$x" "$y" "$w" "$h" "$work/jalv-window-${width}x${height}.png" <<'PY'
import sys
from PIL import ImageGrab
x, y, w, h = (int(v) for v in sys.argv[1:5])
shot = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=None).convert("RGB")
shot.save(sys.argv[5])
pixels = shot.load()

def uniform(line):
    lows = [min(p[c] for p in line) for c in range(3)]
    highs = [max(p[c] for p in line) for c in range(3)]
    return all(hi - lo <= 6 for lo, hi in zip(lows, highs))

# Below the host's menu bar: the plug-in's area. Count the uniform columns from the right
# edge and the uniform rows from the bottom edge.
top = 40
right = 0
while right < w and uniform([pixels[w - 1 - right, j] for j in range(top, h)]):
    right += 1
bottom = 0
while bottom < h - top and uniform([pixels[i, h - 1 - bottom] for i in range(w)]):
    bottom += 1
print("window %d x %d: uniform strip %d px at the right, %d px at the bottom" % (w, h, right, bottom))
# The pedal spans the whole width or the whole height; what its 7:6 leaves over on the other
# side is shared out on both sides and painted in the panel's ground, never left black.
assert min(right, bottom) <= 2, "the pedal does not follow the window: %d px at the right, %d px below" % (right, bottom)
if max(right, bottom) > 2:
    ground = pixels[w - 1, h - 1]
    assert max(ground) > 8, "the strip is left black: %s" % (ground,)
PY
}

check 1000 900
check 900 700
check 800 760
echo "jalv.gtk3 window: all passed"
