#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything, runs CTest. The editor
# tests need an X server; without a display one is started with Xvfb.
# Then the hosting tests that feed the plug-in hostile data or drive it as a DAW does (label
# "sanitized") run once more against an AddressSanitizer + UBSan build of the bundles and
# the host (build-asan/); HOLLOWTIDE_SKIP_ASAN=1 leaves that out.
# HOLLOWTIDE_TSAN=1 adds a run against a ThreadSanitizer build (build-tsan/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"
asan_build="${HOLLOWTIDE_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_build="${HOLLOWTIDE_TSAN_BUILD_DIR:-$root/build-tsan}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

run_ctest() {
    if [ -z "${DISPLAY:-}" ]; then
        # -noreset: the X server keeps its atoms when its last client leaves. The tests'
        # processes come and go in parallel, and one that connects while the server resets
        # could find the window manager atoms it created gone again.
        xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --parallel "$(nproc)" "$@"
    else
        ctest --output-on-failure --parallel "$(nproc)" "$@"
    fi
}

status=0
(cd "$build" && run_ctest "$@") || status=$?

# The sanitized hosting tests once more against a sanitizer build of the bundles and the
# host (only the targets they need, in a build folder of its own).
sanitized_hosting_run() {
    local sanitizer="$1" folder="$2" started
    started=$(date +%s)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DHOLLOWTIDE_SANITIZER="$sanitizer" -DHOLLOWTIDE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$folder" --parallel "$(nproc)" --target hollowtide_host_tests
    (cd "$folder" && run_ctest -L sanitized) || status=$?
    echo "$sanitizer sanitizer hosting run: $(( $(date +%s) - started )) s"
}

if [ "${HOLLOWTIDE_SKIP_ASAN:-0}" != 1 ]; then
    # Leak checking stays off: JUCE keeps its singletons until the process ends. Any other
    # report (heap overflow, use after free, undefined behaviour) fails the test.
    export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    sanitized_hosting_run address "$asan_build"
fi

if [ "${HOLLOWTIDE_TSAN:-0}" = 1 ]; then
    # Any data race or lock-order report fails the test (the process exits with 66).
    export TSAN_OPTIONS="suppressions=$root/tests/hosting/tsan-suppressions.txt"
    sanitized_hosting_run thread "$tsan_build"
fi
exit "$status"
