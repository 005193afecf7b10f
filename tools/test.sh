#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything, runs CTest. The editor
# tests need an X server; without a display one is started with Xvfb.
# Then the hosting tests run once more against an AddressSanitizer + UBSan build of the
# bundles and the host (build-asan/, only the targets they need); HOLLOWTIDE_SKIP_ASAN=1
# leaves that part out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"
asan_build="${HOLLOWTIDE_ASAN_BUILD_DIR:-$root/build-asan}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

run_ctest() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
    else
        ctest --output-on-failure --parallel "$(nproc)" "$@"
    fi
}

status=0
(cd "$build" && run_ctest "$@") || status=$?

if [ "${HOLLOWTIDE_SKIP_ASAN:-0}" != 1 ]; then
    started=$(date +%s)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DHOLLOWTIDE_SANITIZER=address -DHOLLOWTIDE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$asan_build" --parallel "$(nproc)" --target hollowtide_host_tests
    # Leak checking stays off: JUCE keeps its singletons until the process ends. Any other
    # report (heap overflow, use after free, undefined behaviour) fails the test.
    export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd "$asan_build" && run_ctest -L hosting) || status=$?
    echo "AddressSanitizer hosting run: $(( $(date +%s) - started )) s"
fi
exit "$status"
