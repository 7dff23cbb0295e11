#!/usr/bin/env bash
# Usage: scripts/package.sh [windows] [debian]   (both when neither is named)
# windows: builds the Windows program (the "windows" preset, in $DRAVOLIN_WINDOWS_BUILD,
#   build/windows by default) and packs dravolin-spammer-<version>-windows-x64.zip: one folder
#   with the exe and a short read-me.
# debian: builds the Linux program (the "app" preset, in $DRAVOLIN_LINUX_BUILD, build/app by
#   default) and makes dravolin-spammer_<version>_<arch>.deb with CPack.
# The packages go to $DRAVOLIN_DIST (dist by default); each one's path and size is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(windows debian)
dist=${DRAVOLIN_DIST:-dist}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

# Prints "NAME: N bytes (M MiB)".
print_size() {
    local size
    size=$(stat -c %s "$2")
    echo "$1: $size bytes ($(awk "BEGIN { printf \"%.1f\", $size / 1048576 }") MiB)"
}

package_windows() {
    local build=${DRAVOLIN_WINDOWS_BUILD:-build/windows} windows_qt version name archive stage
    windows_qt=$(scripts/build-windows-qt.sh)
    cmake --preset windows -B "$build" -DDRAVOLIN_WINDOWS_QT="$windows_qt" >/dev/null
    cmake --build "$build" --target dravolin_spammer >/dev/null
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    name=dravolin-spammer-$version
    archive=$dist/$name-windows-x64.zip

    stage=$(mktemp -d)
    mkdir "$stage/$name"
    # Without the debugging information, which is most of the built file.
    x86_64-w64-mingw32-strip -o "$stage/$name/dravolin_spammer.exe" "$build/src/dravolin_spammer.exe"
    # Windows line ends, so that any editor shows the lines.
    sed 's/$/\r/' >"$stage/$name/README.txt" <<README
DRAVOLIN SPAMMER $version for Windows (64-bit)

A key and mouse auto-presser: it presses the keys and mouse buttons of your list, one pass
after another in a fresh random order, with human-like holds (10 to 40 ms) and pauses.

Start dravolin_spammer.exe; nothing needs installing. Started from a console (cmd or
PowerShell) it prints its log lines there. Starting it again while it runs brings its
window to the front. From a console, "dravolin_spammer.exe --toggle" (or --start, --stop,
--status, --show, --profile NAME, --quit) asks the running program and prints its status
line; --help lists the options.

- Keys to spam: type a key name and press "+", or press the keyboard button and then
  the key or mouse button itself.
- Start and Stop with the buttons, or with the toggle hotkey (F6 until you set another).
- Hold hotkeys: spam while held; focus hold spams only its own key; right-click hold
  spams only right clicks.
- Target windows: parts of window titles, separated by commas. With "Pause when no
  target window is in front" on, spamming pauses while none of them is in front. Left
  empty, every window gets the keys; only the program's own window pauses them.
- Profiles are saved with Save into the "profiles" folder beside the program, one .json
  file each. Where that folder cannot be written, they go to
  %APPDATA%\\DRAVOLIN SPAMMER\\profiles instead.
README

    rm -f "$archive"
    (cd "$stage" && zip -q -r -X "$archive" "$name")
    print_size dravolin_spammer.exe "$stage/$name/dravolin_spammer.exe"
    print_size "$archive" "$archive"
    rm -rf "$stage"
}

package_debian() {
    local build=${DRAVOLIN_LINUX_BUILD:-build/app}
    [ -f "$build/CMakeCache.txt" ] || cmake --preset app -B "$build" >/dev/null
    cmake --build "$build" --target dravolin_spammer debian_docs >/dev/null
    local output
    output=$(mktemp -d)
    local log
    log=$(cpack --config "$build/CPackConfig.cmake" -B "$output" 2>&1) || {
        echo "$log" >&2
        exit 1
    }
    local deb
    deb=$(find "$output" -maxdepth 1 -name '*.deb' | head -n 1)
    mv -f "$deb" "$dist/"
    rm -rf "$output"
    print_size "$dist/$(basename "$deb")" "$dist/$(basename "$deb")"
}

for kind in "${kinds[@]}"; do
    case $kind in
        windows) package_windows ;;
        debian) package_debian ;;
        *)
            echo "package: unknown package '$kind' (windows or debian)" >&2
            exit 2
            ;;
    esac
done
