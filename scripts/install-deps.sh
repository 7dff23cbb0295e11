#!/usr/bin/env bash
# Usage: scripts/install-deps.sh [run|test]
# Installs what is missing (Debian 12). Safe to re-run.
#   run   what building and running the program needs (scripts/run.sh)
#   test  that and everything the tests, the Windows build and the packages add (the default;
#         scripts/test.sh)
set -euo pipefail

set_name=${1:-test}

run_packages=(
    # build
    cmake ninja-build g++ pkg-config
    nlohmann-json3-dev libx11-dev libxtst-dev libxi-dev libxcb1-dev
    # the window: Qt 6 Widgets (and Network, for the single-instance socket), a sans-serif face
    # with the symbols, a stand-in for Arial, a small fallback for Chinese, Japanese and Korean
    # profile names
    qt6-base-dev qt6-base-dev-tools libqt6widgets6 libqt6network6
    fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei
)
test_packages=(
    # the Windows Qt is built from Debian's own qt6-base source (apt-get source); dpkg-dev
    # also computes the Debian package's dependencies
    dpkg-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-xserver-utils
    # a real window manager and a terminal for the tests and the soak run that drive the
    # program from outside
    openbox xterm
    # an XEmbed tray for the tray icon's tests
    trayer
    # Windows cross-build, run under Wine, and its package (scripts/package.sh)
    g++-mingw-w64-x86-64-posix wine wine64 zip
    # checks of the Debian package
    lintian desktop-file-utils appstream
    # fuzzing
    clang-14 libclang-rt-14-dev
)

case $set_name in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "install-deps: unknown set '$set_name' (run or test)" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
