#!/usr/bin/env bash
# Start-up time of the program: from just before the process is started to the main window's
# first finished paint (the program measures the end itself and quits, see QUARN_STARTUP_T0 in
# src/ui/app/main.cpp). Runs under Xvfb on display ${BENCH_DISPLAY:-:95}, or on $DISPLAY when
# BENCH_DISPLAY=current; reports every run and the median.
#   bench/startup/run.sh [BUILD_DIR]     (default: build/release; BENCH_RUNS=10 runs)
# Target: median at most 300 ms on a quiet machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
runs=${BENCH_RUNS:-10}
program=$(find "$build/bin" -maxdepth 1 -name 'quarn*converter' -type f -perm -u+x | head -n1)
[ -n "$program" ] || { echo "no program in $build/bin: build the release preset first" >&2; exit 1; }

if [ "${BENCH_DISPLAY:-}" != current ]; then
    export DISPLAY=${BENCH_DISPLAY:-:95}
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb' EXIT
    sleep 1
fi

python3 - "$program" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
program, runs = sys.argv[1], int(sys.argv[2])
env = dict(os.environ, QT_QPA_PLATFORM="xcb")
times, mains, windows = [], [], []
for r in range(runs + 1):  # the first run warms the file cache and is not counted
    env["QUARN_STARTUP_T0"] = str(time.time_ns())
    done = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60)
    line = [l for l in done.stderr.splitlines() if l.startswith("startup-ms ")]
    if not line:
        sys.exit(f"no start-up time reported:\n{done.stderr}")
    if r > 0:
        fields = line[-1].split()
        times.append(float(fields[1]))
        mains.append(float(fields[3]))
        windows.append(float(fields[5]))
print("start-up to the main window's first paint, ms:", " ".join(f"{t:.0f}" for t in times))
print(f"median {statistics.median(times):.0f} ms (target <= 300 ms), "
      f"min {min(times):.0f}, max {max(times):.0f}")
print(f"  of which: to main() (loading the libraries) {statistics.median(mains):.0f} ms, "
      f"to the main window created {statistics.median(windows):.0f} ms (medians)")
PY
