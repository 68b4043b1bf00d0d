#!/usr/bin/env bash
# The window program as built, which loads the media engine module after its first paint: it
# needs no media library, has none mapped when its window has first painted itself, maps the
# module and every library behind it shortly after while it runs, and names a module or a
# library that cannot be loaded while its window stays up. Runs a copy of the program with its
# data and its module in a private folder laid out as an installation (bin/, lib/quarn/).
#   engine_module_test.sh PROGRAM MODULE DATA-DIR
set -euo pipefail
program=$1 module=$2 data=$3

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

mkdir -p "$work/bin" "$work/lib/quarn" "$work/home" "$work/run"
chmod 700 "$work/run"
cp -r "$data/." "$work/bin/"
cp "$program" "$work/bin/"
cp "$module" "$work/lib/quarn/"
# No update check at start: it is not what this test is about, and its request runs on Qt's
# network thread inside uninstrumented Qt, glib and libproxy code, which ThreadSanitizer
# reports on when the program is built with it.
sed -i 's/^\[settings\]$/[settings]\nCheckUpdates=0/' "$work"/bin/*.ini
exe=$work/bin/$(basename "$program")
run_env=(env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH
    HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy)
media='lib(avutil|swresample|swscale|avcodec|avformat|avfilter)\.so|libSDL2|libquarnengine\.so'

# Starts the program in the background with extra environment words; its output goes to $1.
start() {
    local log=$1
    shift
    "${run_env[@]}" "$@" "$exe" >"$log" 2>&1 &
    pid=$!
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

echo "== no media library is needed at start"
needed=$(ldd "$exe")
if echo "$needed" | grep -Eq "$media"; then
    fail "the program still needs media libraries: $needed"
fi

echo "== none is mapped at the first paint"
report=$("${run_env[@]}" QUARN_STARTUP_T0="$(date +%s%N)" timeout 60 "$exe" 2>&1) ||
    fail "the start-up probe run failed: $report"
echo "$report" | grep '^startup-'
echo "$report" | grep -qx "startup-media-libraries none" || fail "media libraries at first paint"

echo "== the module and all it needs are mapped while the window runs"
start "$work/program.log"
families=0
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    families=$(grep -Eo "$media" "/proc/$pid/maps" 2>/dev/null | sort -u | wc -l || true)
    [ "$families" -eq 8 ] && break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null || {
    cat "$work/program.log"
    fail "the program ended"
}
[ "$families" -eq 8 ] || fail "only $families of 8 media files were loaded"
grep -q "$work/lib/quarn/$(basename "$module")" "/proc/$pid/maps" ||
    fail "the module was not taken from lib/quarn/ beside the program's folder"
stop

# Runs the program until its log has a line matching $1 (or it ends), then checks that it is
# still running a second later: the window shows the message and keeps answering.
expect_named() {
    local pattern=$1 log=$2
    shift 2
    start "$log" "$@"
    for _ in $(seq 1 300); do
        grep -Eq "$pattern" "$log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log"
    grep -Eq "$pattern" "$log" || fail "no message matching: $pattern"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended after the engine could not be loaded"
    stop
}

echo "== a library the module needs that cannot be loaded is named"
soname=$(readelf -d "$module" | grep -o 'libavformat\.so\.[0-9]*' | head -n1)
[ -n "$soname" ] || fail "the module needs no libavformat"
mkdir -p "$work/broken"
echo "not a library" >"$work/broken/$soname"
expect_named "The media engine could not be loaded: .*$soname" "$work/broken.log" \
    LD_LIBRARY_PATH="$work/broken"

echo "== a missing module is named"
rm "$work/lib/quarn/$(basename "$module")"
expect_named "The media engine could not be loaded: $work/lib/quarn/$(basename "$module"): no such file" \
    "$work/missing.log"
echo "engine module test passed"
