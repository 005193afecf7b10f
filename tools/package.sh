#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs, builds the plug-ins and the app
# (Release, into build/), and writes build/hollowtide_<version>_amd64.deb with CPack.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" Hollowtide_VST3 Hollowtide_LV2 Hollowtide_Standalone hollowtide_package_files
cd "$build"
cpack -G DEB
