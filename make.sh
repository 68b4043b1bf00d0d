#!/usr/bin/env bash
# Set-up, build and run on Debian 12.
#   ./make.sh run     install what is missing, build the release preset, start the program
#   ./make.sh test    the same set-up, then the whole test suite, headless
#   ./make.sh bench   the same set-up, then the benchmarks (bench/README.md)
#   ./make.sh asan    build and test under AddressSanitizer + UBSan
#   ./make.sh tsan    build and test under ThreadSanitizer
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
    ffmpeg hyperfine xvfb python3 clang-format
    desktop-file-utils appstream groff-base dpkg-dev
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
    *)
        echo "usage: $0 run|test|bench|asan|tsan|package" >&2
        exit 2
        ;;
esac
