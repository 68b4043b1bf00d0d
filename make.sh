#!/usr/bin/env bash
# Set-up, build and run on Debian 12.
#   ./make.sh run     install what is missing, build the release preset, start the program
#   ./make.sh test    the same set-up, then the whole test suite, headless
#   ./make.sh bench   the same set-up, then the benchmarks (bench/README.md)
#   ./make.sh asan    build and test under AddressSanitizer + UBSan
#   ./make.sh tsan    build and test under ThreadSanitizer
#   ./make.sh fuzz    build the libFuzzer targets (clang) and run each for 60 s; fails on a finding
#   ./make.sh package build the Debian package quarn*.deb (in this folder)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-image-formats-plugins libgl-dev
    libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
    libavcodec-extra
    libsdl2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ffmpeg hyperfine xvfb python3 clang-format mkvtoolnix fonts-dejavu-core
    clang libclang-rt-14-dev
    desktop-file-utils appstream groff-base dpkg-dev
    dbus-daemon qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
}

run_tests() {
    local preset=$1
    export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
    ctest --preset "$preset" --timeout 600 -j2
}

# Each fuzz target of tests/fuzz for 60 seconds on a copy of its seeds (the copy grows in
# build/fuzz/corpus/ from run to run); an input that crashes, breaks a rule, leaks or takes
# longer than 10 s is kept in build/fuzz/findings/ and fails the run.
run_fuzzers() {
    local dir=build/fuzz failed=()
    # Without a network where the system allows it (root): no input can reach another host.
    local isolate=()
    unshare --net true 2>/dev/null && isolate=(unshare --net)
    rm -rf "$dir/findings" "$dir/tmp"
    mkdir -p "$dir/findings" "$dir/tmp"
    export TMPDIR=$PWD/$dir/tmp
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    for seeds in tests/fuzz/*/; do
        local name
        name=$(basename "$seeds")
        mkdir -p "$dir/corpus/$name"
        cp "$seeds"* "$dir/corpus/$name/"
        echo "== fuzz_$name (60 s)"
        if ! "${isolate[@]}" "$dir/fuzz/fuzz_$name" -max_total_time=60 -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$dir/findings/$name-" "$dir/corpus/$name" \
            >"$dir/fuzz_$name.log" 2>&1; then
            tail -n 40 "$dir/fuzz_$name.log"
            failed+=("$name")
        fi
        grep -E '^(stat::number_of_executed_units|Done)' "$dir/fuzz_$name.log" || true
    done
    if [ ${#failed[@]} -ne 0 ]; then
        echo "findings in: ${failed[*]} (inputs in $dir/findings/, logs in $dir/fuzz_*.log)" >&2
        return 1
    fi
}

cmd=${1:-run}
case "$cmd" in
    run)
        install_missing
        build release
        exec ./build/release/bin/quarnmkvconverter
        ;;
    test)
        install_missing
        build release
        run_tests release
        ;;
    bench)
        install_missing
        build release
        exec ./bench/run.sh build/release
        ;;
    package)
        install_missing
        build package
        rm -f build/package/package/*.deb ./quarn*.deb
        cpack --preset package
        cp build/package/package/*.deb .
        ls -1 ./*.deb
        ;;
    asan | tsan)
        install_missing
        build "$cmd"
        run_tests "$cmd"
        ;;
    fuzz)
        install_missing
        build fuzz
        run_fuzzers
        ;;
    *)
        echo "usage: $0 run|test|bench|asan|tsan|fuzz|package" >&2
        exit 2
        ;;
esac
