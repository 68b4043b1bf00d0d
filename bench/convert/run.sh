#!/usr/bin/env bash
# Compares quarnconvert's raw mode with the ffmpeg tool doing the same job, in interleaved
# rounds (each round runs every command once, the order rotating), so a load that drifts while
# the benchmark runs weighs on both sides of a ratio alike; the figure is the median of the
# per-round ratios. Then peak memory.
#   bench/convert/run.sh [BUILD_DIR]     (default: build/release; BENCH_RUNS=5 rounds)
# Jobs and targets (quarnconvert's time over the ffmpeg tool's):
#   1. a 1080p 10 s H.264 + AAC clip -> 1280x720 H.264 + AAC in Matroska          <= 0.95
#   2. the same clip -> 640x480 MPEG-4 + MP3 in AVI, letterboxed (decode-bound)   <= 0.85
#   3. an 80 s 640x480 MS-MPEG-4 v3 + MP3 AVI (a decoder without threads) -> H.264 + AAC
#      in Matroska                                                                <= 0.90
#   4. job 1 with a text watermark and brightness 300, against job 1 unedited     <= +5 %
# Peak memory: job 1 for both programs (quarnconvert at most +50 MB), and quarnconvert on a
# 10 s and a 20 s clip (flat with the length of the file).
set -euo pipefail
source "$(dirname "$0")/../common.sh"

clip=$media/clip1080p_10s.mp4
clip20=$media/clip1080p_20s.mp4
make_clip 10 "$clip"
make_clip 20 "$clip20"
# Stands in for an old DivX 3 era file: the msmpeg4v3 decoder has no threads of its own.
divx=$media/msmpeg4_80s.avi
if [ ! -s "$divx" ]; then
    echo "making $divx (80 s of 640x480 MS-MPEG-4 v3 + MP3)"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=640x480:r=25:d=80" \
        -f lavfi -i "sine=f=440:d=80" -ac 2 -c:v msmpeg4v3 -b:v 1500k \
        -c:a libmp3lame -b:a 128k "$divx.tmp.avi"
    mv "$divx.tmp.avi" "$divx"
fi
out=$media/out
mkdir -p "$out"

ff="ffmpeg -nostdin -v error -y"
q="$quarn -q -y"
job1_ff="$ff -i $clip -vf scale=1280:720 -c:v libx264 -c:a aac $out/ff1.mkv"
job1_q="$q -i $clip -o $out/q1.mkv --set vcodec=libx264 --set acodec=aac --set s=1280x720"
job2_ff="$ff -i $clip -vf scale=640:360,setdar=16/9,pad=640:480:0:60 -c:v mpeg4 -c:a libmp3lame $out/ff2.avi"
job2_q="$q -i $clip -o $out/q2.avi --set vcodec=mpeg4 --set acodec=libmp3lame --set s=640x360 --set aspect=640:360 --set vf=pad=640:480:0:60"
job3_ff="$ff -i $divx -c:v libx264 -c:a aac $out/ff3.mkv"
job3_q="$q -i $divx -o $out/q3.mkv --set vcodec=libx264 --set acodec=aac"
job4_q="$q -i $clip -o $out/q4.mkv --set vcodec=libx264 --set acodec=aac --set s=1280x720 \
--set hook=edits --set brightness=300 --set watertext=Quarn_Converter_Sample \
--set watertextsize=36 --set watertextcolor=#ffff00 --set watertextleft=40 --set watertexttop=40"

python3 "$here/../rounds.py" "$runs" "$out/convert-rounds.json" \
    "job1 ffmpeg" "$job1_ff" "job1 quarnconvert" "$job1_q" \
    "job2 ffmpeg" "$job2_ff" "job2 quarnconvert" "$job2_q" \
    "job3 ffmpeg" "$job3_ff" "job3 quarnconvert" "$job3_q" \
    "job4 quarnconvert (edited job 1)" "$job4_q"

python3 - "$runs" "$out/convert-rounds.json" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
series = json.load(open(sys.argv[2]))
wall, cpu = series["wall"], series["cpu"]

def ratio(a, b, series):
    return statistics.median(x / y for x, y in zip(series[a], series[b]))

print()
print(f"interleaved, {rounds} rounds: medians, and the median of the per-round ratios")
for job, label, target in (("job1", "1080p -> 720p H.264 + AAC MKV", 0.95),
                           ("job2", "1080p -> 640x480 MPEG-4 + MP3 AVI", 0.85),
                           ("job3", "80 s MS-MPEG-4 AVI -> H.264 + AAC MKV", 0.90)):
    a, b = f"{job} ffmpeg", f"{job} quarnconvert"
    w, c = ratio(b, a, wall), ratio(b, a, cpu)
    print(f"  {label}: ffmpeg {statistics.median(wall[a]):.2f} s, quarnconvert "
          f"{statistics.median(wall[b]):.2f} s; ratio {w:.3f} (target <= {target}),"
          f" CPU ratio {c:.3f} {'MET' if w <= target else 'not met'}")
    print(f"    per round: " + " ".join(f"{x / y:.2f}" for x, y in zip(wall[b], wall[a])))
e = ratio("job4 quarnconvert (edited job 1)", "job1 quarnconvert", wall)
print(f"  edited job 1 (text watermark + brightness 300) over job 1: {100 * (e - 1):+.1f} %"
      f" wall (target <= +5 %) {'MET' if e <= 1.05 else 'not met'}")
PY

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
echo "peak memory (target: quarnconvert <= ffmpeg + 50 MB, flat with length)"
echo "  job 1: ffmpeg $mem_ff MB, quarnconvert $mem_q MB (difference $((mem_q - mem_ff)) MB)"
echo "  quarnconvert 10 s clip $mem_q MB, 20 s clip $mem_q20 MB"
