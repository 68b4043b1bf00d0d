#!/usr/bin/env bash
# The cost of a job's picture edits during a conversion: quarnconvert converts a 1080p clip
# with a text watermark and brightness 300 (applied to every frame through the conversion's
# frame hook) against the same conversion without edits (hook off), and, to split the cost,
# with the identity hook (the RGB round trip alone), and the edited one again with the effects
# forced onto their AVX2 loops (QUARN_EFFECTS_PATH=avx2, what processors without AVX-512 VBMI
# run). hyperfine, median of at least 5 runs each;
# then the same three commands in interleaved rounds (the order rotating), whose per-round
# ratios cancel a load that drifts while the benchmark runs (shared build machines).
#   bench/effects/run.sh [BUILD_DIR]     (default: build/release; BENCH_RUNS=5 runs/rounds)
# Target: the edited conversion at most 15 % slower than the one without edits, on either path.
set -euo pipefail
source "$(dirname "$0")/../common.sh"

# The same clip as the conversion benchmark (bench/convert/run.sh).
clip=$media/clip1080p_10s.mp4
make_clip 10 "$clip"
out=$media/out-effects
mkdir -p "$out"

# The conversion benchmark's first job: 1080p -> 1280x720 H.264 + AAC in Matroska.
job="$quarn -q -y -i $clip --set vcodec=libx264 --set acodec=aac --set s=1280x720"
plain="$job -o $out/plain.mkv"
identity="$job -o $out/identity.mkv --set hook=identity"
edited="$job -o $out/edited.mkv --set hook=edits --set brightness=300 \
--set watertext=Quarn_Converter_Sample --set watertextsize=36 --set watertextcolor=#ffff00 \
--set watertextleft=40 --set watertexttop=40"
edited_avx2="env QUARN_EFFECTS_PATH=avx2 ${edited/edited.mkv/edited-avx2.mkv}"

# The edits must really be in the output: a frame of the edited file differs from the plain one.
$plain
$edited
if ffmpeg -nostdin -v error -i "$out/plain.mkv" -i "$out/edited.mkv" \
    -filter_complex "[0:v][1:v]psnr" -f null - 2>&1 | grep -q "average:inf"; then
    echo "the edited output equals the plain one: the edits were not applied" >&2
    exit 1
fi

hyperfine --warmup 1 --runs "$runs" --export-json "$out/effects.json" \
    -n "no edits (hook off)" "$plain" \
    -n "identity hook" "$identity" \
    -n "text + brightness 300" "$edited" \
    -n "text + brightness 300, AVX2" "$edited_avx2"

python3 - "$out/effects.json" <<'PY'
import json, sys
res = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
names = ("no edits (hook off)", "identity hook", "text + brightness 300",
         "text + brightness 300, AVX2")
wall = [res[n]["median"] for n in names]
cpu = [res[n]["user"] + res[n]["system"] for n in names]
print()
print("10 s 1080p clip -> 720p H.264 + AAC MKV (target: edits <= 15 % slower)")
for label, (plain, identity, edited, avx2) in (("median wall", wall),
                                               ("mean CPU (user+sys)", cpu)):
    print(f"  {label}: no edits {plain:.2f} s, identity hook {identity:.2f} s,"
          f" text + brightness 300 {edited:.2f} s, the same on AVX2 {avx2:.2f} s")
    print(f"    slowdown with edits {100 * (edited / plain - 1):.1f} %"
          f" (RGB round trip alone {100 * (identity / plain - 1):.1f} %,"
          f" the edits on top {100 * (edited / identity - 1):.1f} %);"
          f" on AVX2 {100 * (avx2 / plain - 1):.1f} %")
PY

python3 "$here/../rounds.py" "$runs" "$out/rounds.json" "no edits" "$plain" \
    "identity hook" "$identity" "text + brightness 300" "$edited" \
    "the same on AVX2" "$edited_avx2"

python3 - "$runs" "$out/rounds.json" <<'PY'
import json, statistics, sys
rounds = int(sys.argv[1])
names = ("no edits", "identity hook", "text + brightness 300", "the same on AVX2")
series = json.load(open(sys.argv[2]))
wall, cpu = series["wall"], series["cpu"]
print()
print(f"interleaved, {rounds} rounds: median of the per-round ratios to 'no edits'")
for label, series in (("wall", wall), ("CPU", cpu)):
    base = series["no edits"]
    parts = []
    for n in names[1:]:
        ratios = [a / b for a, b in zip(series[n], base)]
        parts.append(f"{n} {100 * (statistics.median(ratios) - 1):+.1f} %")
    print(f"  {label}: no edits median {statistics.median(base):.2f} s; " + ", ".join(parts))
PY
