#!/usr/bin/env bash
# Debian's Ardour 7.3, headless, chooses factory presets from its own preset list for the
# shipped VST3 and LV2. Ardour 7.3 holds a lock around the VST3 controller's
# setComponentState that its restartComponent takes too: a plug-in that tells it of the new
# values from inside that call freezes Ardour for good. Each load must return in time.
# usage: ardour_preset_test.sh <VST3 bundle> <VST3 presets folder> <LV2 bundle>
set -euo pipefail
vst3=$(realpath "$1") vst3_presets=$(realpath "$2") lv2=$(realpath "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if ! command -v ardour7-lua > /dev/null; then
    echo "ardour7-lua is not installed (Debian package ardour): skipped"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME/.vst3/presets/Orvalis/Hollowtide" "$HOME/.lv2"
cp -a "$vst3" "$HOME/.vst3/"
cp -a "$vst3_presets"/*.vstpreset "$HOME/.vst3/presets/Orvalis/Hollowtide/"
cp -a "$lv2" "$HOME/.lv2/"
export LV2_PATH=$HOME/.lv2
# Ardour only loads VST3 plug-ins its scanner has seen.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/$(basename "$vst3")" > /dev/null 2>&1 || true

status=0
for kind in VST3 LV2; do
    for preset in "07 Canyon" "02 Rockabilly Slap"; do
        out=$work/$kind-${preset// /_}.log
        rc=0
        timeout 120 ardour7-lua "$here/ardour_preset.lua" "$work/session-$kind-${preset// /_}" "$kind" "$preset" > "$out" 2>&1 || rc=$?
        if [ $rc -eq 124 ]; then
            echo "FAIL: $kind \"$preset\": Ardour froze (still running after 120 s)"
            grep -E "^(FOUND|LOADED|CLOSED)" "$out" || tail -5 "$out"
            status=1
            continue
        fi
        echo "$kind \"$preset\":" $(grep -E "^(FOUND|LOADED|CLOSED)" "$out")
        grep -q "^Error" "$out" && { grep "^Error" "$out"; status=1; }
        if ! grep -q "^LOADED true" "$out" || ! grep -q "^CLOSED" "$out"; then
            echo "FAIL: $kind \"$preset\" did not load from Ardour's list"
            status=1
        fi
    done
done
exit $status
