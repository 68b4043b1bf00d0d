#!/usr/bin/env bash
# Installs a build tree into a temporary prefix, then checks from there: the layout, the desktop
# entry, the AppStream file and the manual page; that the installed quarnconvert converts a
# file; that the installed program starts headless with a fresh home folder, finds its
# catalogue, keeps its settings under that home, takes files from a second start, and never
# writes into its share folder.
#   install_test.sh BUILD-DIR EXECUTABLE DESKTOP-ID CATALOGUE-FILE FIXTURE
set -euo pipefail
build=$1 exe=$2 id=$3 catalogue=$4 fixture=$5

work=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install"
}

echo "== layout"
for f in bin/"$exe" bin/quarnconvert share/quarn/"$catalogue" share/quarn/"$exe".ini \
    share/applications/"$id".desktop share/metainfo/"$id".metainfo.xml \
    share/man/man1/quarnconvert.1.gz; do
    [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/$exe" ] && [ -x "$prefix/bin/quarnconvert" ] || fail "programs not executable"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$exe.png
    [ -f "$icon" ] || fail "missing icon $icon"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
done

echo "== desktop entry, AppStream file, manual page"
desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop"
grep -qx "Exec=$exe %F" "$desktop" || fail "Exec line"
grep -qx "GenericName=Video Converter" "$desktop" || fail "GenericName"
grep -qx "Categories=AudioVideo;Video;AudioVideoEditing;" "$desktop" || fail "Categories"
grep -qx "Icon=$exe" "$desktop" || fail "Icon"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
# The installed tree as software centres read it: metainfo, desktop entry and icons together.
appstreamcli validate-tree --no-net "$prefix"
warnings=$(zcat "$prefix/share/man/man1/quarnconvert.1.gz" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
zcat "$prefix/share/man/man1/quarnconvert.1.gz" | groff -man -Tutf8 2>/dev/null |
    grep -q -- "--profile" || fail "manual page does not render"

# A clean environment: a fresh home, no configuration folder from outside, a private runtime
# folder, no display.
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
clean_env=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home"
    XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy)
run() {
    "${clean_env[@]}" "$@"
}
share_before=$(cd "$prefix/share/quarn" && find . -printf "%p %s %T@\n" | sort)

echo "== installed quarnconvert"
out=$work/out
mkdir -p "$out"
run "$prefix/bin/quarnconvert" -q -i "$fixture" -o "$out/raw.mkv" \
    --set vcodec=mpeg4 --set acodec=mp2 --set s=160x120
streams=$(ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 "$out/raw.mkv")
echo "$streams" | grep -qx "mpeg4,160" || fail "raw conversion: $streams"
# Profile mode reads the installed catalogue and the user's settings.
converted=$(cd "$work" && run "$prefix/bin/quarnconvert" --profile 0 --output-dir "$out" -q \
    "$fixture")
[ -f "$converted" ] || fail "profile conversion wrote no file ($converted)"
ffprobe -v error -show_entries format=format_name -of csv=p=0 "$converted" | grep -q matroska ||
    fail "profile 0 did not write Matroska"

echo "== installed program, fresh home"
settings=$home/.config/quarn/$exe.ini
rm -f "$settings"
# A simple command, so $! is the program itself (env execs it), not a shell around it.
"${clean_env[@]}" QT_LOGGING_RULES="quarn.app.*.info=true" "$prefix/bin/$exe" \
    >"$work/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 1 300); do
    grep -q "settings:" "$work/program.log" && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
cat "$work/program.log"
grep -q "catalogue: \"$prefix/share/quarn/$catalogue\"" "$work/program.log" ||
    fail "the program did not find its catalogue in $prefix/share/quarn"
grep -q "settings: \"$settings\"" "$work/program.log" || fail "settings not under the fresh home"
[ -f "$settings" ] || fail "no settings file at $settings"
# Seeded from the shipped file (the window may have written more since).
shipped_profile=$(grep -m1 '^FormatName=' "$prefix/share/quarn/$exe.ini")
grep -qxF "$shipped_profile" "$settings" || fail "settings not seeded from the shipped file"

echo "== a second start hands its file over and ends"
run timeout 20 "$prefix/bin/$exe" "$fixture" || fail "second start did not end by itself"
for _ in $(seq 1 100); do
    grep -q "received 1 file" "$work/program.log" && break
    sleep 0.1
done
grep -q "received 1 file" "$work/program.log" || fail "the running program got no file"
kill -0 "$program_pid" || fail "the running program ended"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

share_after=$(cd "$prefix/share/quarn" && find . -printf "%p %s %T@\n" | sort)
[ "$share_before" = "$share_after" ] || fail "files in share/quarn changed"
echo "install test passed"
