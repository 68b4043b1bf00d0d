#!/usr/bin/env bash
# Runs every benchmark against a release build tree: ./bench/run.sh build/release
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
if [ -x "$build/bin/bench_effects" ]; then
    echo "== frame effects (Google Benchmark) =="
    "$build/bin/bench_effects" --benchmark_min_time=0.5
fi
if [ -x "$here/effects/run.sh" ]; then
    echo "== hooked conversion with edits =="
    "$here/effects/run.sh" "$build"
fi
if [ -x "$here/convert/run.sh" ]; then
    echo "== conversion against the ffmpeg tool =="
    "$here/convert/run.sh" "$build"
fi
if [ -x "$here/encoders/run.sh" ]; then
    echo "== H.265, AV1 and VP9 against the ffmpeg tool =="
    "$here/encoders/run.sh" "$build"
fi
if [ -x "$here/player/run.sh" ]; then
    echo "== preview player =="
    "$here/player/run.sh" "$build"
fi
if [ -x "$here/stop/run.sh" ]; then
    echo "== stop latency =="
    "$here/stop/run.sh" "$build"
fi
if [ -x "$here/startup/run.sh" ]; then
    echo "== start-up to the main window =="
    "$here/startup/run.sh" "$build"
fi
if [ -x "$here/batch/run.sh" ]; then
    echo "== simultaneous conversions =="
    "$here/batch/run.sh" "$build"
fi
