#!/usr/bin/env bash
# Our changes to JUCE are patch files that the configure applies to a copy of the module.
# A patch that no longer applies must stop the configure, never let it go on unpatched; the
# shipped patches must apply to the installed JUCE, CRLF lines and all.
# usage: patches_test.sh <source root> <JUCE modules folder>
set -euo pipefail
root=$1 modules=$2
script="$root/tools/juce/patches.cmake"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A small module with CRLF lines, a patch that applies and one whose context is gone.
mkdir -p "$work/module/native" "$work/a/native" "$work/b/native"
printf 'int a = 1;\r\nint b = 2;\r\nint c = 3;\r\n' > "$work/module/native/file.cpp"
printf 'unchanged\n' > "$work/module/other.h"
cp "$work/module/native/file.cpp" "$work/a/native/file.cpp"
printf 'int a = 1;\r\nint b = 20;\r\nint c = 3;\r\n' > "$work/b/native/file.cpp"
(cd "$work" && diff -u a/native/file.cpp b/native/file.cpp > good.patch || true)
sed 's/int a = 1;/int a = 5;/' "$work/good.patch" > "$work/stale.patch"

run() { cmake -DMODULE="$work/module" -DCOPY="$work/copy" -DPATCHES="$1" -P "$script"; }

run "$work/good.patch" > "$work/out" 2>&1 || { cat "$work/out"; fail "a patch that fits did not apply"; }
cmp -s "$work/copy/native/file.cpp" "$work/b/native/file.cpp" || fail "the copy is not the patched file byte for byte"
cmp -s "$work/copy/other.h" "$work/module/other.h" || fail "a file the patch does not touch was not copied as it is"
cmp -s "$work/module/native/file.cpp" "$work/a/native/file.cpp" || fail "the module itself was changed"

# Configuring again leaves the patched file alone (nothing compiles anew).

touch -d '2000-01-01' "$work/copy/native/file.cpp"
run "$work/good.patch" > "$work/out" 2>&1 || fail "applying again failed"
[ "$(stat -c %Y "$work/copy/native/file.cpp")" = "$(date -d '2000-01-01' +%s)" ] || fail "an unchanged patched file was written again"

rm -rf "$work/copy"
if run "$work/stale.patch" > "$work/out" 2>&1; then
    fail "a patch that no longer applies let the configure go on"
fi
grep -q "does not apply" "$work/out" || { cat "$work/out"; fail "the message does not say which patch failed"; }

# The shipped patches apply to the installed JUCE.
for folder in "$root"/tools/juce/patches/*/; do
    name=$(basename "$folder")
    patches=$(ls "$folder"*.patch | tr '\n' ';')
    cmake -DMODULE="$modules/$name" -DCOPY="$work/shipped/$name" -DPATCHES="${patches%;}" -P "$script" > "$work/out" 2>&1 \
        || { cat "$work/out"; fail "the shipped patches of $name do not apply to $modules/$name"; }
    grep -rq "(Hollowtide)" "$work/shipped/$name" || fail "$name: the patched copy holds none of our changes"
done
echo "PASS"
