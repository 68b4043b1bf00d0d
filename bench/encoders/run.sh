#!/usr/bin/env bash
# The newer encoders through quarnconvert's raw mode against the ffmpeg tool on the same
# settings, in interleaved rounds (as bench/convert does); the figures are the medians of the
# per-round ratios of wall time and CPU time (quarnconvert's over the ffmpeg tool's).
#   bench/encoders/run.sh [BUILD_DIR]     (default: build/release; BENCH_RUNS=5 rounds)
# Jobs, each on a 5 s 720p H.264 + AAC clip, sound to Opus 128 kbit/s:
#   x265   libx265, preset medium, RF 28, Matroska
#   av1    libsvtav1, preset 8, CRF 35, Matroska
#   vp9    libvpx-vp9, deadline good, cpu-used 4, row-mt, CRF 33 (no bit rate), WebM
set -euo pipefail
source "$(dirname "$0")/../common.sh"

clip=$media/clip720p_5s.mp4
if [ ! -s "$clip" ]; then
    echo "making $clip (5 s of 720p H.264 + AAC)"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1280x720:r=25:d=5" \
        -f lavfi -i "sine=f=440:d=5" -ac 2 -c:v libx264 -preset veryfast -b:v 4M \
        -pix_fmt yuv420p -c:a aac -b:a 128k "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi
out=$media/out
mkdir -p "$out"

ff="ffmpeg -nostdin -v error -y -i $clip"
q="$quarn -q -y -i $clip"
opus_ff="-c:a libopus -b:a 128k"
opus_q="--set acodec=libopus --set ab=128000"
x265_ff="$ff -c:v libx265 -preset medium -crf 28 -x265-params log-level=error $opus_ff $out/ff_x265.mkv"
x265_q="$q -o $out/q_x265.mkv --set vcodec=libx265 --set vpre=libx265-medium --set crf=28 $opus_q"
av1_ff="$ff -c:v libsvtav1 -preset 8 -crf 35 $opus_ff $out/ff_av1.mkv"
av1_q="$q -o $out/q_av1.mkv --set vcodec=libsvtav1 --set vpre=libsvtav1-desktop --set crf=35 $opus_q"
vp9_ff="$ff -c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -crf 33 -b:v 0 $opus_ff $out/ff_vp9.webm"
vp9_q="$q -o $out/q_vp9.webm --set vcodec=libvpx-vp9 --set vpre=libvpx-vp9-good --set crf=33 $opus_q"

python3 "$here/../rounds.py" "$runs" "$out/encoders-rounds.json" \
    "x265 ffmpeg" "$x265_ff" "x265 quarnconvert" "$x265_q" \
    "av1 ffmpeg" "$av1_ff" "av1 quarnconvert" "$av1_q" \
    "vp9 ffmpeg" "$vp9_ff" "vp9 quarnconvert" "$vp9_q"

python3 - "$runs" "$out/encoders-rounds.json" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
series = json.load(open(sys.argv[2]))
wall, cpu = series["wall"], series["cpu"]

def ratio(a, b, s):
    return statistics.median(x / y for x, y in zip(s[a], s[b]))

print()
print(f"interleaved, {rounds} rounds: medians, and the median of the per-round ratios")
for job, label in (("x265", "H.265 medium RF 28 MKV"), ("av1", "AV1 preset 8 CRF 35 MKV"),
                   ("vp9", "VP9 good/4 CRF 33 WebM")):
    a, b = f"{job} ffmpeg", f"{job} quarnconvert"
    print(f"  {label}: ffmpeg {statistics.median(wall[a]):.2f} s, quarnconvert "
          f"{statistics.median(wall[b]):.2f} s; wall ratio {ratio(b, a, wall):.3f},"
          f" CPU ratio {ratio(b, a, cpu):.3f}")
PY
