#!/usr/bin/env bash
# Configures and builds Release into build/ (the targets given, or everything).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"

# Paths relative to the checkout, so that another clone of the same sources reuses the cache
# (the debug information of the sanitizer builds names the folder otherwise).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -gt 0 ]; then
    cmake --build "$build" --parallel "$(nproc)" --target "$@"
else
    cmake --build "$build" --parallel "$(nproc)"
fi
