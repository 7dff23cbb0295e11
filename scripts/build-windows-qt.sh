#!/usr/bin/env bash
# Builds a static Qt 6 for x86_64-w64-mingw32 from Debian's own qt6-base source, at the host
# Qt's version, and installs it into a cache folder outside the tree. Prints that folder, the
# only line on standard output. When the folder is already complete it does nothing else.
#
# The source comes through `apt-get source` with a private source list and state directory, so
# the machine's own apt configuration is never changed and nothing is fetched from elsewhere.
# Its messages are short (standard error): one line before the build, one after; the logs of
# each step stay in the work folder when a step fails, and their last lines are printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[+~-].*//')
[ -n "$version" ] || { echo "build-windows-qt: qt6-base-dev is not installed" >&2; exit 1; }

# Debian's host Qt provides moc, rcc, uic and the CMake host tool packages.
configure_options=(
    -static -static-runtime -release -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-glib
    -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml -no-feature-vulkan
    # Debian's source has no tablet library; turning off all of direct2d breaks the
    # Windows platform plugin's link, so only its 1.1 variant goes.
    -no-feature-tabletevent -no-feature-direct2d1_1
    -no-feature-zstd -no-feature-sha3-fast
)
options_hash=$(printf '%s\n' "${configure_options[@]}" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/dravolin-spammer
prefix=$cache/qt-$version-mingw64-static-$options_hash

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache/qt-build-$version-$options_hash
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/build"
started=$SECONDS
echo "build-windows-qt: building a static Qt $version for Windows (about 20 minutes on two cores)" >&2

# Runs one step with its output in $work/LOG; on failure prints the log's end and stops.
step() {
    local log=$work/$1
    shift
    "$@" >"$log" 2>&1 || {
        echo "build-windows-qt: failed: $*" >&2
        tail -n 40 "$log" >&2
        exit 1
    }
}

# Source entries for the suite the installed Qt came from (as apt names it: a code name or
# "stable", say), at the addresses the machine's own apt uses, so that the script works wherever
# apt does.
suite=$(apt-cache policy qt6-base-dev 2>/dev/null |
    awk '/^ \*\*\*/ { installed = 1; next } installed && $2 ~ /:\/\// { print $3; exit }' |
    sed 's|/.*||; s/-\(updates\|security\|backports\)$//')
[ -n "$suite" ] || suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
source_files=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && source_files+=("$file")
done
if [ ${#source_files[@]} -gt 0 ]; then
    awk -v suite="$suite" -f "$top/scripts/apt-source-entries.awk" "${source_files[@]}" |
        sort -u >"$work/apt/sources.list"
fi
[ -s "$work/apt/sources.list" ] || {
    echo "build-windows-qt: the apt sources name no Debian suite \"$suite\" to fetch qt6-base from" >&2
    exit 1
}
apt_options=(
    -o "Dir::Etc::sourcelist=$work/apt/sources.list"
    -o "Dir::Etc::sourceparts=$work/apt/sources.list.d"
    -o "Dir::State::Lists=$work/apt/lists"
)
step apt-update.log apt-get "${apt_options[@]}" update
cd "$work"
step apt-source.log apt-get "${apt_options[@]}" source --only-source \
    "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)"
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -d "$src" ] || { echo "build-windows-qt: no qt6-base source unpacked" >&2; exit 1; }

cd "$work/build"
step configure.log "$src/configure" -prefix "$prefix" -qt-host-path /usr "${configure_options[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
step build.log cmake --build . --parallel "$(nproc)"
step install.log cmake --install .
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "build-windows-qt: done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s," \
    "$(du -sm "$prefix" | cut -f1) MB" >&2
echo "$prefix"
