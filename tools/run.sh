#!/usr/bin/env bash
# The one command of the README: installs what the project needs, builds the plug-in,
# installs it for the current user (VST3 in ~/.vst3, LV2 in ~/.lv2) with its factory
# presets, and renders the built-in demo phrase through it into out/hollowtide-demo.wav.
# It builds everything `cmake --install` copies, so an install may follow it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" hollowtide_installed_files hollowtide_render

artefacts="$build/Hollowtide_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Hollowtide.vst3" "$HOME/.lv2/Hollowtide.lv2"
cp -r "$artefacts/VST3/Hollowtide.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Hollowtide.lv2" "$HOME/.lv2/"
echo "installed: $HOME/.vst3/Hollowtide.vst3 and $HOME/.lv2/Hollowtide.lv2"
echo "standalone: $artefacts/Standalone/Hollowtide"

bash "$root/tools/install_vst3_presets.sh" "$build"
bash "$root/tools/install_presets.sh"

mkdir -p "$root/out"
"$build/tools/hollowtide_render" -o "$root/out/hollowtide-demo.wav" "$@"
