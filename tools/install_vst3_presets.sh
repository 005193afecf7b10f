#!/usr/bin/env bash
# Copies the factory bank as VST3 presets (made by the build, in BUILD_DIR/vst3-presets) to
# where VST3 hosts look for one user's presets: ~/.vst3/presets/Orvalis/Hollowtide/. Hosts
# save the user's own presets there too: a file already there under the same name is never
# replaced.
#   usage: install_vst3_presets.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${HOLLOWTIDE_BUILD_DIR:-$root/build}}"

shopt -s nullglob
presets=("$build"/vst3-presets/*.vstpreset)
if [ ${#presets[@]} -eq 0 ]; then
    echo "install_vst3_presets: no presets in $build/vst3-presets (build hollowtide_vst3_preset_files first)" >&2
    exit 1
fi

target="$HOME/.vst3/presets/Orvalis/Hollowtide"
mkdir -p "$target"
added=0
kept=0
for preset in "${presets[@]}"; do
    if [ -e "$target/$(basename "$preset")" ]; then
        kept=$((kept + 1))
    else
        cp "$preset" "$target/"
        added=$((added + 1))
    fi
done
echo "VST3 presets: $added added, $kept kept as they were, in $target"
