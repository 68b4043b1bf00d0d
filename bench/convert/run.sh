#!/usr/bin/env bash
# Compares quarnconvert's raw mode with the ffmpeg tool doing the same job, with hyperfine
# (median of at least 5 runs each, in one run of this script), and measures peak memory.
#   bench/convert/run.sh [BUILD_DIR]     (default: build/release)
# Jobs:
#   1. a 1080p 10 s H.264 + AAC clip -> 1280x720 H.264 + AAC in Matroska
#   2. the same clip -> 640x480 MPEG-4 + MP3 in AVI, letterboxed (640x360 + pad)
#   3. job 1 with the identity frame hook on versus off (the hook's cost)
# Peak memory: job 1 for both programs, and quarnconvert on a 10 s and a 20 s clip (memory
# must not grow with the length of the file).
set -euo pipefail
source "$(dirname "$0")/../common.sh"

clip=$media/clip1080p_10s.mp4
clip20=$media/clip1080p_20s.mp4
make_clip 10 "$clip"
make_clip 20 "$clip20"
out=$media/out
mkdir -p "$out"

ff="ffmpeg -nostdin -v error -y -i $clip"
q="$quarn -q -y -i $clip"
job1_ff="$ff -vf scale=1280:720 -c:v libx264 -c:a aac $out/ff1.mkv"
job1_q="$q -o $out/q1.mkv --set vcodec=libx264 --set acodec=aac --set s=1280x720"
job2_ff="$ff -vf scale=640:360,setdar=16/9,pad=640:480:0:60 -c:v mpeg4 -c:a libmp3lame $out/ff2.avi"
job2_q="$q -o $out/q2.avi --set vcodec=mpeg4 --set acodec=libmp3lame --set s=640x360 --set aspect=640:360 --set vf=pad=640:480:0:60"
job3_q="$job1_q --set hook=identity"

bench() { # name label-a command-a label-b command-b
    hyperfine --warmup 1 --runs "$runs" --export-json "$out/$1.json" -n "$2" "$3" -n "$4" "$5"
}
bench job1 "ffmpeg" "$job1_ff" "quarnconvert" "$job1_q"
bench job2 "ffmpeg" "$job2_ff" "quarnconvert" "$job2_q"
bench job3 "hook off" "$job1_q" "hook on" "$job3_q"

peak() { # command... -> peak resident set in MB
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True)
print(round(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))
PY
}
mem_ff=$(peak $job1_ff)
mem_q=$(peak $job1_q)
mem_q20=$(peak $quarn -q -y -i "$clip20" -o "$out/q20.mkv" --set vcodec=libx264 --set acodec=aac --set s=1280x720)

python3 - "$out" "$mem_ff" "$mem_q" "$mem_q20" <<'PY'
import json, sys
out, mem_ff, mem_q, mem_q20 = sys.argv[1], *map(int, sys.argv[2:])
def medians(name):
    r = json.load(open(f"{out}/{name}.json"))["results"]
    return [x["median"] for x in r]
print()
print("median seconds and ratios (target: ratio <= 1.05 for jobs 1 and 2, hook overhead <= 10 %)")
for job, label in (("job1", "1080p -> 720p H.264+AAC MKV"), ("job2", "1080p -> 640x480 letterbox MPEG-4+MP3 AVI")):
    a, b = medians(job)
    print(f"  {label}: ffmpeg {a:.2f} s, quarnconvert {b:.2f} s, ratio {b / a:.3f}")
off, on = medians("job3")
print(f"  identity hook (job 1): off {off:.2f} s, on {on:.2f} s, overhead {100 * (on / off - 1):.1f} %")
print("peak memory (target: quarnconvert <= ffmpeg + 50 MB, flat with length)")
print(f"  job 1: ffmpeg {mem_ff} MB, quarnconvert {mem_q} MB (difference {mem_q - mem_ff:+d} MB)")
print(f"  quarnconvert 10 s clip {mem_q} MB, 20 s clip {mem_q20} MB")
PY
