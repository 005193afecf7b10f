#!/usr/bin/env bash
# Copies the factory presets into the folder the plug-in reads its library from: the
# "Factory" folder inside the presets folder the settings name (tools/presets/presets_folder.py
# finds it as the plug-in does), by default <documents>/Orvalis/Presets/Hollowtide/Factory/.
# <documents> is the folder named by XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs when it
# exists, else ~/Documents (the same choice the plug-in makes). A file the user already has
# under the same name is never replaced, so edited or re-saved presets survive a reinstall.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

documents="$HOME/Documents"
if [ -f "$HOME/.config/user-dirs.dirs" ]; then
    while IFS= read -r line; do
        line="${line#"${line%%[![:space:]]*}"}"
        case "$line" in XDG_DOCUMENTS_DIR*) ;; *) continue ;; esac
        folder="${line#*=}"
        folder="${folder%\"}"; folder="${folder#\"}"
        folder="${folder//\$HOME/$HOME}"
        if [ -d "$folder" ]; then
            documents="$folder"
            break
        fi
    done < "$HOME/.config/user-dirs.dirs"
fi

presets="$(python3 "$root/tools/presets/presets_folder.py" "$documents")"
if [[ "$presets" != /* ]]; then
    echo "install_presets: the settings name no usable presets folder (\"$presets\"); nothing installed" >&2
    exit 1
fi

factory="${presets%/}/Factory"
mkdir -p "$factory"

added=0
kept=0
for preset in "$root"/presets/Factory/*.ovp; do
    target="$factory/$(basename "$preset")"
    if [ -e "$target" ]; then
        kept=$((kept + 1))
    else
        cp "$preset" "$target"
        added=$((added + 1))
    fi
done
echo "factory presets: $added added, $kept kept as they were, in $factory"
