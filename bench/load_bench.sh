#!/usr/bin/env bash
# Load time and resident memory per instance: Hollowtide's LV2 and VST3 and, when it is
# installed, Calf's Vintage Delay, each in a process of its own, the rounds interleaved.
#
#     bash bench/load_bench.sh [--rounds N] [--instances N] [--build DIR] [--other BUILD_DIR] [-- more options]
#
# --other runs another build's bundles beside this one's in every round (the same
# benchmark program loads both). Options after -- go to hollowtide_load_bench.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HOLLOWTIDE_BUILD_DIR:-$root/build}"
rounds=3
instances=10
other=""
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --instances) instances="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        --other) other="$2"; shift 2 ;;
        --) shift; extra=("$@"); break ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bench="$build/bench/hollowtide_load_bench_artefacts/Release/hollowtide_load_bench"
bundles() { echo --lv2 "$1/Hollowtide_artefacts/Release/LV2/Hollowtide.lv2" --vst3 "$1/Hollowtide_artefacts/Release/VST3/Hollowtide.vst3"; }

for round in $(seq "$rounds"); do
    echo "== round $round"
    for format in lv2 vst3 calf; do
        if [ -n "$other" ] && [ "$format" != calf ]; then
            echo "-- other build ($other)"
            "$bench" --format "$format" --instances "$instances" $(bundles "$other") "${extra[@]}"
            echo "-- this build"
        fi
        "$bench" --format "$format" --instances "$instances" $(bundles "$build") "${extra[@]}"
    done
done
