#!/usr/bin/env bash
# The window program as built, which loads FFmpeg and SDL on first use: it names none of them
# as a needed library, has none mapped when its window has first painted itself, maps all of
# them shortly after while it runs, and names a library that cannot be loaded while its window
# stays up. Runs a copy of the program with its data in a private folder.
#   media_on_demand_test.sh PROGRAM DATA-DIR
set -euo pipefail
program=$1 data=$2

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/bin" "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$data/." "$work/bin/"
cp "$program" "$work/bin/"
exe=$work/bin/$(basename "$program")
run_env=(env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH
    HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy)
media='lib(avutil|swresample|swscale|avcodec|avformat|avfilter)\.so|libSDL2'

echo "== no media library is needed at start"
needed=$(readelf -d "$exe" | grep NEEDED || true)
if echo "$needed" | grep -Eq "$media"; then
    fail "the program still names media libraries: $needed"
fi

echo "== none is mapped at the first paint"
report=$("${run_env[@]}" QUARN_STARTUP_T0="$(date +%s%N)" timeout 60 "$exe" 2>&1) ||
    fail "the start-up probe run failed: $report"
echo "$report" | grep '^startup-'
echo "$report" | grep -qx "startup-media-libraries none" || fail "media libraries at first paint"

echo "== all are mapped while the window runs"
"${run_env[@]}" "$exe" >"$work/program.log" 2>&1 &
pid=$!
families=0
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    families=$(grep -Eo "$media" "/proc/$pid/maps" 2>/dev/null | sort -u | wc -l || true)
    [ "$families" -eq 7 ] && break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null || {
    cat "$work/program.log"
    fail "the program ended"
}
[ "$families" -eq 7 ] || fail "only $families of 7 media libraries were loaded"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

echo "== a library that cannot be loaded is named and the window stays up"
soname=$(grep -ao 'libavformat\.so\.[0-9]*' "$exe" | head -n1)
[ -n "$soname" ] || fail "no libavformat name in the program"
mkdir -p "$work/broken"
echo "not a library" >"$work/broken/$soname"
"${run_env[@]}" LD_LIBRARY_PATH="$work/broken" "$exe" >"$work/broken.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
    grep -q "error while loading shared libraries: .*$soname" "$work/broken.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
cat "$work/broken.log"
grep -q "^$exe: error while loading shared libraries: .*$soname" "$work/broken.log" ||
    fail "no loader message naming $soname"
# The window shows the message and keeps answering; it is not ended for it.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after a library could not be loaded"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "media on demand test passed"
