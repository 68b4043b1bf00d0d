#!/usr/bin/env bash
# How long quarnconvert takes from Ctrl-C (SIGINT) to its exit, whatever the engine is doing
# when the signal comes (target: half a second). Each job is started, left to run for 1.5 s,
# then interrupted; the figure is the median of the runs (BENCH_RUNS, at least 5).
#   bench/stop/run.sh [BUILD_DIR]     (default: build/release)
# Jobs:
#   gap    a 1 s source whose stamps jump by an hour, declared (tests/fixtures gap_1h.mkv):
#          the frame rate step fills the hour from one packet, MPEG-4 160x120
#   mpeg4  the 1080p clip to 1080p MPEG-4
#   x264   the 1080p clip to 1080p H.264, preset medium (one encoder call can be long)
set -euo pipefail
source "$(dirname "$0")/../common.sh"

clip=$media/clip1080p_10s.mp4
make_clip 10 "$clip"
gap=$build/fixtures/gap_1h.mkv
[ -s "$gap" ] || { echo "no $gap: build the tests' fixtures first" >&2; exit 1; }
out=$media/stop
mkdir -p "$out"

measure() { # name args...
    local name=$1 times=() pid t0 t1
    shift
    for ((i = 0; i < runs; i++)); do
        rm -f "$out/$name.mkv"
        "$quarn" -q "$@" -o "$out/$name.mkv" 2>/dev/null &
        pid=$!
        sleep 1.5
        kill -0 $pid 2>/dev/null || { echo "$name: ended before the signal" >&2; exit 1; }
        t0=$(date +%s%N)
        kill -INT $pid
        wait $pid || true
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000000)))
    done
    printf '%-6s stop to exit: median %s ms (runs: %s)\n' "$name" \
        "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" "${times[*]}"
}

measure gap -i "$gap" --set vcodec=mpeg4
measure mpeg4 -i "$clip" --set vcodec=mpeg4 --set an=1
measure x264 -i "$clip" --set vcodec=libx264 --set vpre=libx264-medium --set an=1
