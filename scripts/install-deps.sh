#!/usr/bin/env bash
# Installs whatever the build and the tests need that is missing (Debian 12). Safe to re-run.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    nlohmann-json3-dev libx11-dev libxtst-dev libxi-dev libxcb1-dev
    # the window: Qt 6 Widgets, a sans-serif face with the symbols, a stand-in for Arial
    qt6-base-dev qt6-base-dev-tools libqt6widgets6 fonts-dejavu-core fonts-liberation2
    # the Windows Qt is built from Debian's own qt6-base source (apt-get source)
    dpkg-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-xserver-utils
    # the soak run: a real window manager and a terminal to type into
    openbox xterm
    # Windows cross-build, run under Wine, and its package (scripts/package.sh)
    g++-mingw-w64-x86-64-posix wine wine64 zip
    # fuzzing
    clang-14 libclang-rt-14-dev
)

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
