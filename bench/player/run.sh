#!/usr/bin/env bash
# The preview player's three measurements on a 1080p H.264 + AAC clip, headless (Qt offscreen,
# SDL's dummy audio driver):
#   1. Open -> first picture painted in the 243x171 panel, median of 20 (goal <= 100 ms)
#   2. audio/video offset while playing 60 s (goal: 95th percentile <= 20 ms, no drift)
#   3. CPU time to play 30 s at the panel's size against ffplay on the same file, both
#      headless with the dummy audio driver (goal <= 1.1 x ffplay), medians of BENCH_RUNS
#   bench/player/run.sh [BUILD_DIR]     (default: build/release)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
player=$build/bin/bench_player
[ -x "$player" ] || { echo "no $player: build the release preset first" >&2; exit 1; }
command -v ffplay >/dev/null || { echo "ffplay is missing" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

clip30=$media/clip1080p_30s.mp4
clip60=$media/clip1080p_60s.mp4
make_clip 30 "$clip30"
make_clip 60 "$clip60"

echo "== 1. start-up =="
"$player" open "$clip30" 20
echo "== 2. audio/video offset =="
"$player" sync "$clip60" 60
echo "== 3. CPU time playing 30 s at 243x171 (user + system, median of $runs) =="
cpu() { # command... -> CPU seconds of the command and its children
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.2f}")
PY
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=() theirs=()
for _ in $(seq "$runs"); do
    # Interleaved, so a drifting machine load affects both alike.
    ours+=("$(cpu "$player" play "$clip30" 30)")
    theirs+=("$(SDL_VIDEODRIVER=dummy cpu ffplay -hide_banner -loglevel error -autoexit -x 243 -y 171 "$clip30")")
done
o=$(printf '%s\n' "${ours[@]}" | median)
t=$(printf '%s\n' "${theirs[@]}" | median)
echo "bench_player: ${ours[*]} -> median $o s"
echo "ffplay:       ${theirs[*]} -> median $t s"
python3 -c "print(f'ratio {float(\"$o\") / float(\"$t\"):.2f} (goal <= 1.10)')"
