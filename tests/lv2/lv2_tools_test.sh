#!/usr/bin/env bash
# The LV2 bundle in tools nobody here wrote:
#   lv2apply (lilv's reference batch host: control ports only, no features) renders a file with
#     two parameters set by symbol in the units the editor shows, and the result is the
#     renderer's with the same settings, to the model's noise floor (its noise is seeded per
#     run); the same file with other settings is far from it, so the comparison can tell.
#   lv2bench runs the plug-in.
#   jalv (a JACK host, on JACK's dummy driver) lists the factory presets and applies one
#     without any UI: the host's controls take the preset's values, in the editor's units.
#   usage: lv2_tools_test.sh LV2_BUNDLE RENDERER
set -euo pipefail
bundle="$1"
renderer="$2"
uri="https://orvalis.com/plugins/hollowtide"

for tool in lv2apply lv2bench jalv jackd sox; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup.sh"; exit 1; }
done
# shellcheck source=jalv_console.sh
source "$(dirname "${BASH_SOURCE[0]}")/jalv_console.sh"

lv2_test_home "$bundle"

# --- lv2apply against the renderer ------------------------------------------------------
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 sine 220 sine 330 gain -9
lv2apply -i "$work/in.wav" -o "$work/lv2apply.wav" -c EFBK 50 -c ETIME 0.3 -c IGAIN -6 "$uri"
lv2apply -i "$work/in.wav" -o "$work/other.wav" -c EFBK 0 -c ETIME 0.3 -c IGAIN -6 "$uri"
"$renderer" "$work/in.wav" -o "$work/render.wav" --value EFBK=50 --set ETIME=0.3 --value IGAIN=-6 --tail 0 --quiet

/usr/bin/python3 - "$work" <<'PY'
import subprocess, sys
import numpy as np
work = sys.argv[1]
def samples(name):
    raw = subprocess.run(["sox", f"{work}/{name}", "-t", "f32", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.float32)
lv2, other, render = samples("lv2apply.wav"), samples("other.wav"), samples("render.wav")
assert len(lv2) == len(render), (len(lv2), len(render))
same = np.abs(lv2 - render).max()
apart = np.abs(other - render).max()
print(f"lv2apply vs renderer: peak difference {20 * np.log10(max(same, 1e-12)):.1f} dBFS; "
      f"with Feedback 0 instead of 50: {20 * np.log10(apart):.1f} dBFS")
assert np.abs(render).max() > 0.05, "the render is not silent"
assert same < 10 ** (-70 / 20), "lv2apply with EFBK 50 ETIME 0.3 IGAIN -6 sounds like the renderer with those values"
assert apart > 10 ** (-40 / 20), "other settings sound different"
PY

# --- lv2bench ---------------------------------------------------------------------------
bench="$(lv2bench -b 512 -n 96000 "$uri" 2>&1)"
echo "lv2bench: $bench"
echo "$bench" | grep -q "$uri"

# --- jalv on JACK's dummy driver ----------------------------------------------------------
start_dummy_jack hollowtide-test
preset="$uri#factory-13-sixteenth-ping-sync"
jalv_console "$work/jalv.log" "presets
preset $preset
controls" "$uri"
grep -q "Plugin:.*$uri" "$work/jalv.log" || { cat "$work/jalv.log"; echo "jalv did not run the plug-in"; exit 1; }
listed="$(grep -c "$uri#factory-" "$work/jalv.log" || true)"
echo "jalv: $listed factory presets listed"
[ "$listed" -ge 27 ] || { cat "$work/jalv.log"; exit 1; }
# The preset's own values, in the editor's units: Tempo Sync on, Feedback and Mix in %.
expected="$(grep -A40 "factory-13-sixteenth-ping-sync>" "$bundle/presets.ttl" | grep -m1 -o 'lv2:symbol "EFBK" ; pset:value [^ ]*' | awk '{print $NF}')"
tail -20 "$work/jalv.log" | grep -q "^ESYNC = 1.0" || { tail -30 "$work/jalv.log"; echo "the preset did not reach the host's controls"; exit 1; }
shown="$(tail -20 "$work/jalv.log" | grep -m1 "^EFBK = " | awk '{print $3}')"
awk -v a="$shown" -v b="$expected" 'BEGIN { d = a - b; exit !(d < 0.001 && d > -0.001) }' \
    || { tail -30 "$work/jalv.log"; echo "EFBK shows $shown, not the preset's $expected"; exit 1; }
echo "jalv: preset applied, EFBK = $shown (the preset's $expected)"
echo "LV2 tools: all passed"
