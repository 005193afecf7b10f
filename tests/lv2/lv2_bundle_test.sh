#!/usr/bin/env bash
# The LV2 bundle's description as LV2's own tools read it:
#   lv2_validate (sord_validate against the installed LV2 specifications) finds no error in
#     any of the bundle's .ttl files;
#   lv2info (lilv) lists the ports in their fixed order, with the read-only "delayMs" port
#     after the parameters; the description gives it in milliseconds;
#   jalv (a JACK host, on JACK's dummy driver) prints the delay the running plug-in reports
#     on that port, for the knob alone, with Delay Extension and with Tempo Sync (at the
#     120 bpm the plug-in assumes when the host names no tempo);
#   the factory presets' port values in presets.ttl are round numbers in the units the
#     hosts show (42 %, -1.5 dB), and the state each preset carries holds the same values.
#   usage: lv2_bundle_test.sh LV2_BUNDLE
set -euo pipefail
bundle="$(cd "$1" && pwd)"
uri="https://orvalis.com/plugins/hollowtide"

for tool in lv2_validate sord_validate sordi lv2info jalv jackd; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup.sh"; exit 1; }
done

# shellcheck source=jalv_console.sh
source "$(dirname "${BASH_SOURCE[0]}")/jalv_console.sh"

lv2_test_home "$bundle"

# --- lv2_validate ---------------------------------------------------------------------
validation="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
errors="$(echo "$validation" | grep -c '^error:' || true)"
echo "lv2_validate: $(echo "$validation" | grep -m1 '^Found' || echo "$errors errors")"
[ "$errors" -eq 0 ] || { echo "$validation" | grep -A3 '^error:' | head -40; exit 1; }

# --- the port table through lilv --------------------------------------------------------
lv2info "$uri" >"$work/lv2info.txt"
/usr/bin/python3 - "$work/lv2info.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
ports = {}
pieces = re.split(r"\n\tPort (\d+):\n", text)
for index, body in zip(pieces[1::2], pieces[2::2]):
    fields = dict(re.findall(r"^\t\t(\w[\w ]*?):\s+(.*)$", body, re.M))
    fields["types"] = re.findall(r"lv2core#(\w+Port)", body)
    ports[int(index)] = fields

symbols = [ports[i]["Symbol"] for i in sorted(ports)]
expected = ["audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "time", "latency", "freeWheeling", "enabled",
            "HQ", "POWER", "EBOOST", "EMODE", "EBLEND", "EFBK", "ETIME", "EMOD", "ESYNC", "ESTEREO", "ESPREAD",
            "DUCK", "EEXT", "IGAIN", "OGAIN", "MIX", "delayMs"]
assert symbols == expected, symbols
delay = ports[24]
assert "OutputPort" in delay["types"] and "ControlPort" in delay["types"], delay
assert delay["Name"] == "Delay Time", delay
assert float(delay["Minimum"]) == 0.0 and float(delay["Maximum"]) == 15000.0, delay
knob = ports[14]
assert knob["Name"] == "Delay (knob position)" and "InputPort" in knob["types"], knob
print("lv2info: %d ports; port 24 %s, %s, output, %s to %s" % (len(ports), delay["Symbol"], delay["Name"],
                                                                delay["Minimum"], delay["Maximum"]))
PY
# lilv reads the unit from the description; sordi gives the same statements as triples.
sordi -o ntriples "file://$bundle/dsp.ttl" >"$work/dsp.nt" 2>/dev/null
/usr/bin/python3 - "$work/dsp.nt" <<'PY'
import re, sys
triples = [re.match(r"(\S+) (\S+) (.+) \.$", line).groups() for line in open(sys.argv[1]) if line.strip()]
symbol = '<http://lv2plug.in/ns/lv2core#symbol>'
unit = '<http://lv2plug.in/ns/extensions/units#unit>'
port = next(s for s, p, o in triples if p == symbol and o == '"delayMs"')
units = [o for s, p, o in triples if s == port and p == unit]
assert units == ['<http://lv2plug.in/ns/extensions/units#ms>'], units
print("dsp.ttl: delayMs is in units:ms")
PY

# --- the delay in a running host ----------------------------------------------------------
start_dummy_jack hollowtide-bundle-test
# Settings and the delay they give in ms: the knob's taper on each line, and the note
# divisions at full turn (1/1) and half way (1/4t, the line's own length under Extension).
cases=(
    "ETIME=0.5 EEXT=0 ESYNC=0|150.17"
    "ETIME=0 EEXT=0 ESYNC=0|17.4"
    "ETIME=1 EEXT=0 ESYNC=0|310.5"
    "ETIME=1 EEXT=1 ESYNC=0|4096.0"
    "ETIME=0 EEXT=1 ESYNC=0|2.048"
    "ETIME=1 EEXT=0 ESYNC=1|2000.0"
    "ETIME=0.5 EEXT=1 ESYNC=1|333.0"
)
# One session: each case's values set by symbol, then the host's "monitors" command prints
# the output ports.
{
    sleep 2
    for entry in "${cases[@]}"; do
        for setting in ${entry%|*}; do echo "set ${setting%=*} ${setting#*=}"; done
        sleep 0.5
        echo "monitors"
        sleep 0.3
    done
} | timeout 60 jalv "$uri" >"$work/jalv.log" 2>&1 || true
mapfile -t shown < <(grep -ao 'delayMs = [0-9.]*' "$work/jalv.log" | awk '{print $3}' || true)
[ "${#shown[@]}" -eq "${#cases[@]}" ] || { cat "$work/jalv.log"; echo "jalv printed ${#shown[@]} delays"; exit 1; }
for i in "${!cases[@]}"; do
    settings="${cases[i]%|*}"
    expected="${cases[i]#*|}"
    awk -v a="${shown[i]}" -v b="$expected" 'BEGIN { d = a - b; exit !(d < 0.001 * b + 0.01 && d > -0.001 * b - 0.01) }' \
        || { echo "$settings: delayMs = ${shown[i]}, expected $expected"; exit 1; }
    echo "jalv: $settings gives delayMs = ${shown[i]} (expected $expected)"
done

# --- the factory presets' values ------------------------------------------------------------
/usr/bin/python3 - "$bundle/presets.ttl" <<'PY'
import re, sys
import xml.etree.ElementTree as ET
text = open(sys.argv[1]).read()
# Ports in units: percentages and dB. Designed values are whole percent or half dB.
in_units = {"EBLEND": "Blend", "EFBK": "Feedback", "EMOD": "ModulationAmount", "ESPREAD": "StereoSpread",
            "DUCK": "Ducking", "MIX": "Mix", "IGAIN": "InputGain", "OGAIN": "OutputGain"}
def framework_base64(text):
    """The framework's base64 (MemoryBlock::toBase64Encoding): the byte count, a dot, then
    six bits per character from the lowest bit up."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size, _, digits = text.partition(".")
    number = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(digits))
    return number.to_bytes(int(size), "little")

presets = re.findall(r'<[^>]*#(factory-[^>]*)>\n\ta pset:Preset ;(.*?)\] \.\n', text, re.S)
assert len(presets) >= 27, len(presets)
odd = []
for name, body in presets:
    values = dict(re.findall(r'lv2:symbol "(\w+)" ; pset:value ([-0-9.eE]+)', body))
    block = framework_base64(re.search(r':StateString> "([^"]+)"', body).group(1))
    document = ET.fromstring(block[8:block.index(b"\0", 8)].decode("utf-8"))
    for symbol, attribute in in_units.items():
        value = float(values[symbol])
        if abs(value * 2 - round(value * 2)) > 1e-4:
            odd.append("%s %s = %s" % (name, symbol, values[symbol]))
        # The state the preset carries holds the same value.
        normalised = float(document.get(attribute))
        units = normalised * 48 - 24 if symbol in ("IGAIN", "OGAIN") else normalised * 100
        assert abs(units - value) < 1e-4, (name, symbol, value, document.get(attribute))
assert not odd, "values that are not round:\n" + "\n".join(odd)
print("presets.ttl: %d presets, every value in %% and dB round, the state holding the same" % len(presets))
PY
echo "LV2 bundle: all passed"
