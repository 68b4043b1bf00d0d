#!/usr/bin/env bash
# Simultaneous conversions: a batch converted one file at a time against two at once, with
# quarnconvert's profile mode (the window's batch service) and hyperfine, the two commands run
# in interleaved rounds so a load that drifts cancels out of the ratios.
#   bench/batch/run.sh [BUILD_DIR]     (default: build/release; BENCH_RUNS=5 rounds)
# Batches:
#   1. 20 short audio files (15 s WAV) -> MP3 (profile 200); target: --jobs 2 <= 0.6 x --jobs 1
#   2. 10 short 480p clips (5 s H.264 + AAC) -> H.264 640x480 (profile 103); target <= 0.9 x
set -euo pipefail
source "$(dirname "$0")/../common.sh"

set_dir=$media/batch
mkdir -p "$set_dir/audio" "$set_dir/video"
for i in $(seq -w 1 20); do
    f=$set_dir/audio/tone$i.wav
    [ -s "$f" ] || ffmpeg -nostdin -v error -y -f lavfi -i "sine=f=$((200 + 10#$i * 20)):d=15" \
        -ac 2 -ar 44100 "$f"
done
for i in $(seq -w 1 10); do
    f=$set_dir/video/clip$i.mp4
    [ -s "$f" ] || ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=854x480:r=25:d=5" \
        -f lavfi -i "sine=f=440:d=5" -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
        -c:a aac -shortest "$f"
done
settings=$set_dir/settings.ini
cp "$build/bin/quarnmkvconverter.ini" "$settings" 2>/dev/null ||
    cp "$here/../../data/quarnmkvconverter.ini" "$settings"
out=$set_dir/out

batch() { # profile jobs folder
    echo "$quarn --profile $1 --settings $settings --output-dir $out --jobs $2 -q $3/*"
}

python3 - "$runs" "$out" \
    "20 audio files -> MP3" "$(batch 200 1 "$set_dir/audio")" "$(batch 200 2 "$set_dir/audio")" \
    "10 480p clips -> H.264" "$(batch 103 1 "$set_dir/video")" "$(batch 103 2 "$set_dir/video")" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time
rounds, out = int(sys.argv[1]), sys.argv[2]
jobs = [(sys.argv[i], sys.argv[i + 1], sys.argv[i + 2]) for i in (3, 6)]
def timed(command):
    shutil.rmtree(out, ignore_errors=True)
    start = time.monotonic()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start
for name, one, two in jobs:
    timed(two)  # warm-up
    ones, twos = [], []
    for r in range(rounds):
        order = [(one, ones), (two, twos)] if r % 2 == 0 else [(two, twos), (one, ones)]
        for command, series in order:
            series.append(timed(command))
    ratios = [b / a for a, b in zip(ones, twos)]
    print(f"{name}: one at a time median {statistics.median(ones):.2f} s, "
          f"two at once {statistics.median(twos):.2f} s, "
          f"ratio (median of {rounds} interleaved rounds) {statistics.median(ratios):.2f}")
PY
