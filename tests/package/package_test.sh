#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it as Debian would (file name,
# Depends from the linked libraries, lintian errors), unpacks it into a temporary root and
# loads the VST3 and LV2 from there through the host tests.
# Then the README's order: a fresh build folder with exactly the targets tools/run.sh builds,
# `cmake --install` from it into a temporary prefix, and the same tree there; and run.sh's
# per-user copy of the VST3 presets into a temporary HOME.
#   usage: package_test.sh BUILD_DIR HOST_TESTS_EXE
set -euo pipefail
build=$1 host_tests=$2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/hollowtide-package.XXXXXX")
# The fresh build folder sits beside build/ in the checkout, as run.sh's does, so that the
# compiler cache finds every object under the same relative paths.
fresh=$(mktemp -d "$root/build-install-check.XXXXXX")
trap 'rm -rf "$work" "$fresh"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

factory_presets=$(find "$root/presets/Factory" -maxdepth 1 -name '*.ovp' | wc -l)

# Checks an installed tree: a package's usr/ or an install prefix.
check_tree() {
    local tree=$1 path presets
    for path in lib/vst3/Hollowtide.vst3/Contents/x86_64-linux/Hollowtide.so \
                lib/lv2/Hollowtide.lv2/manifest.ttl lib/lv2/Hollowtide.lv2/libHollowtide.so lib/lv2/Hollowtide.lv2/presets.ttl \
                bin/Hollowtide share/applications/hollowtide.desktop \
                share/icons/hicolor/scalable/apps/hollowtide.svg \
                share/doc/hollowtide/copyright share/doc/hollowtide/changelog.gz share/man/man1/Hollowtide.1.gz \
                share/doc/hollowtide/fonts/Lato.copyright share/doc/hollowtide/fonts/FontAwesome.copyright \
                "share/vst3/presets/Orvalis/Hollowtide/00 - INIT.vstpreset"; do
        [ -e "$tree/$path" ] || fail "$tree lacks $path"
    done
    presets=$(find "$tree/share/vst3/presets/Orvalis/Hollowtide" -type f | wc -l)
    [ "$presets" -eq "$factory_presets" ] || fail "$tree holds $presets VST3 presets, not $factory_presets"
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/out/hollowtide_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libfreetype6 libcurl; do
    [[ $depends == *"$library"* ]] || fail "Depends does not name $library (dpkg-shlibdeps)"
done

dpkg -x "$deb" "$work/root"
check_tree "$work/root/usr"

if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
fi

# Every hosted check of the bundles, presets and state, from the unpacked tree. The long
# signal and stress runs (the DAW pattern, the noise floor through every switch, the HQ
# switch) drive the same code in the stripped copy as in the build, where the hosting tests
# run them: here they would only repeat that.
HOLLOWTIDE_INSTALLED_LIB="$work/root/usr/lib" "$host_tests" \
    --gtest_filter='Formats/HostedPlugin.*:HostedVst3.EachFactoryPresetFileGivesItsPresetsSound-*.SurvivesTheDawPatternManyTimes/*:*.SilenceInGivesOnlyTheNoiseFloorFromTheFirstSample/*:*.HqSwitchWithASineMakesNoStep/*'

# The README's order: tools/run.sh's build (its own targets, in a folder of its own), then
# `cmake --install`. The targets are read from run.sh itself.
targets=$(sed -n 's|^bash "$root/tools/build.sh" \(.*\)$|\1|p' "$root/tools/run.sh")
[ -n "$targets" ] || fail "no build line in tools/run.sh"
echo "run.sh builds: $targets"
# The build needs no display, as on a build machine.
# shellcheck disable=SC2086
env -u DISPLAY HOLLOWTIDE_BUILD_DIR="$fresh" nice -n 5 bash "$root/tools/build.sh" $targets >"$work/fresh.log" 2>&1 \
    || { tail -40 "$work/fresh.log"; fail "the build of run.sh's targets failed"; }
cmake --install "$fresh" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "cmake --install right after run.sh's build failed"; }
check_tree "$work/prefix"
cmp -s "$work/prefix/share/vst3/presets/Orvalis/Hollowtide/07 Canyon.vstpreset" \
       "$work/root/usr/share/vst3/presets/Orvalis/Hollowtide/07 Canyon.vstpreset" \
    || fail "the installed VST3 preset differs from the packaged one"
echo "cmake --install after run.sh's build: the whole tree"

# run.sh's copy for one user: every preset the first time; a preset the user saved under a
# factory name stays.
home="$work/home"
mkdir -p "$home"
HOME="$home" bash "$root/tools/install_vst3_presets.sh" "$fresh" | tee "$work/copy1.log"
grep -q "$factory_presets added, 0 kept" "$work/copy1.log" || fail "the first copy did not add every preset"
user_presets="$home/.vst3/presets/Orvalis/Hollowtide"
echo "mine" >"$user_presets/07 Canyon.vstpreset"
HOME="$home" bash "$root/tools/install_vst3_presets.sh" "$fresh" | tee "$work/copy2.log"
grep -q "0 added, $factory_presets kept" "$work/copy2.log" || fail "the second copy replaced presets"
[ "$(cat "$user_presets/07 Canyon.vstpreset")" = mine ] || fail "the user's own preset was replaced"
