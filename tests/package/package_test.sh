#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it as Debian would (file name,
# Depends from the linked libraries, lintian errors), unpacks it into a temporary root and
# loads the VST3 and LV2 from there through the host tests.
#   usage: package_test.sh BUILD_DIR HOST_TESTS_EXE
set -euo pipefail
build=$1 host_tests=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/hollowtide-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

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
for path in usr/lib/vst3/Hollowtide.vst3/Contents/x86_64-linux/Hollowtide.so \
            usr/lib/lv2/Hollowtide.lv2/manifest.ttl usr/lib/lv2/Hollowtide.lv2/libHollowtide.so usr/lib/lv2/Hollowtide.lv2/presets.ttl \
            usr/bin/Hollowtide usr/share/applications/hollowtide.desktop \
            usr/share/icons/hicolor/scalable/apps/hollowtide.svg \
            usr/share/doc/hollowtide/copyright usr/share/doc/hollowtide/changelog.gz usr/share/man/man1/Hollowtide.1.gz \
            usr/share/doc/hollowtide/fonts/Lato.copyright usr/share/doc/hollowtide/fonts/FontAwesome.copyright; do
    [ -e "$work/root/$path" ] || fail "the package lacks /$path"
done

if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
fi

HOLLOWTIDE_INSTALLED_LIB="$work/root/usr/lib" "$host_tests" \
    --gtest_filter='Formats/HostedPlugin.*'
