# Shared set-up of the whole-command benchmarks; sourced by bench/*/run.sh with the build
# folder as $1. Sets build, quarn (the quarnconvert binary), runs (BENCH_RUNS, at least 5),
# media (folder of generated clips) and make_clip SECONDS FILE (a 1080p H.264 + AAC clip,
# made once per build tree).
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
quarn=$build/bin/quarnconvert
runs=${BENCH_RUNS:-5}
[ -x "$quarn" ] || { echo "no $quarn: build the release preset first" >&2; exit 1; }
for tool in ffmpeg hyperfine python3; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
[ "$runs" -ge 5 ] || { echo "BENCH_RUNS must be at least 5" >&2; exit 1; }

media=$build/bench-media
mkdir -p "$media"
make_clip() { # seconds file
    [ -s "$2" ] && return 0
    echo "making $2 ($1 s of 1080p H.264 + AAC)"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=25:d=$1" \
        -f lavfi -i "sine=f=440:d=$1" -ac 2 -c:v libx264 -preset veryfast -b:v 8M \
        -pix_fmt yuv420p -c:a aac -b:a 128k "$2.tmp.mp4"
    mv "$2.tmp.mp4" "$2"
}
