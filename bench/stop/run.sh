#!/usr/bin/env bash
# How long a stop takes, whatever the engine is doing when it comes (target: half a second).
#   bench/stop/run.sh [BUILD_DIR]     (default: build/release)
# quarnconvert: each job is started, left to run for 1.5 s, then interrupted (SIGINT, as
# Ctrl-C); the figure is the time from the signal to the program's exit, every run and the
# median (BENCH_RUNS, at least 5). Without --keep-partial nothing may be left beside the
# output, which is checked after each run.
#   repeat    a 1 fps 720p source (tests/fixtures one_fps_720p.mkv) to 240 fps: the frame
#             rate step makes 240 frames of each packet, MPEG-4 (an hour-long gap in the time
#             stamps was the job here until gaps were closed instead of filled)
#   mpeg4     the 1080p clip to 1080p MPEG-4
#   x264      the 1080p clip to 1080p H.264, preset medium (one encoder call can be long, and
#             x264's frame threads hold several frames)
#   x264slow  the 1080p clip to 640x360 H.264, preset veryslow (the tests' setting)
#   x264keep  as x264 with --keep-partial: the encoders hand over what they hold for up to
#             150 ms and the file is finished
#   x264heavy the 1080p clip to 1080p H.264, preset veryslow: one x264 call can take seconds
#             (its lookahead); the call runs on the task's encoder thread, which the stopped
#             task leaves to the codec reaper, and the program ends without waiting for it
# The window: bench_cancel presses the progress window's Cancel 1.5 s into a 1080p H.264
# conversion on the real main window (offscreen) and reports the click's time, the longest
# stall of the UI thread until the batch end, and the time until the row says "Stopped".
set -euo pipefail
source "$(dirname "$0")/../common.sh"

clip=$media/clip1080p_10s.mp4
make_clip 10 "$clip"
slow=$build/fixtures/one_fps_720p.mkv
[ -s "$slow" ] || { echo "no $slow: build the tests' fixtures first" >&2; exit 1; }
out=$media/stop
mkdir -p "$out"

measure() { # name keep args...
    local name=$1 keep=$2 times=() pid t0 t1 left
    shift 2
    for ((i = 0; i < runs; i++)); do
        rm -rf "$out" && mkdir -p "$out"
        "$quarn" -q "$@" -o "$out/$name.mkv" 2>/dev/null &
        pid=$!
        sleep 1.5
        kill -0 $pid 2>/dev/null || { echo "$name: ended before the signal" >&2; exit 1; }
        t0=$(date +%s%N)
        kill -INT $pid
        wait $pid || true
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000000)))
        left=$(ls -A "$out")
        if [ "$keep" = no ] && [ -n "$left" ]; then
            echo "$name: left behind: $left" >&2
            exit 1
        fi
    done
    printf '%-9s stop to exit: median %s ms, max %s ms (runs: %s)\n' "$name" \
        "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" \
        "$(printf '%s\n' "${times[@]}" | sort -n | tail -1)" "${times[*]}"
}

measure repeat no -i "$slow" --set vcodec=mpeg4 --set r=240
measure mpeg4 no -i "$clip" --set vcodec=mpeg4 --set an=1
measure x264 no -i "$clip" --set vcodec=libx264 --set vpre=libx264-medium --set an=1
measure x264slow no -i "$clip" --set vcodec=libx264 --set vpre=libx264-veryslow --set s=640x360 \
    --set an=1
measure x264keep yes -i "$clip" --set vcodec=libx264 --set vpre=libx264-medium --set an=1 \
    --keep-partial
measure x264heavy no -i "$clip" --set vcodec=libx264 --set vpre=libx264-veryslow --set an=1

if [ -x "$build/bin/bench_cancel" ]; then
    "$build/bin/bench_cancel" "$clip" "$runs" 1.5 2>/dev/null
fi
