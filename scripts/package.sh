#!/usr/bin/env bash
# Usage: scripts/package.sh [BUILD_DIR]
# Builds the Windows program (the "windows" preset, in BUILD_DIR, build/windows by default) and
# packs dist/dravolin-spammer-<version>-windows-x64.zip: one folder with the exe and a short
# read-me. Prints the archive's path and size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}

windows_qt=$(scripts/build-windows-qt.sh)
cmake --preset windows -B "$build" -DDRAVOLIN_WINDOWS_QT="$windows_qt" >/dev/null
cmake --build "$build" --target dravolin_spammer >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=dravolin-spammer-$version
archive=$PWD/dist/$name-windows-x64.zip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
# Without the debugging information, which is most of the built file.
x86_64-w64-mingw32-strip -o "$stage/$name/dravolin_spammer.exe" "$build/src/dravolin_spammer.exe"
# Windows line ends, so that any editor shows the lines.
sed 's/$/\r/' >"$stage/$name/README.txt" <<README
DRAVOLIN SPAMMER $version for Windows (64-bit)

A key and mouse auto-presser: it presses the keys and mouse buttons of your list, one pass
after another in a fresh random order, with human-like holds (10 to 40 ms) and pauses.

Start dravolin_spammer.exe; nothing needs installing. Started from a console (cmd or
PowerShell) it prints its log lines there.

- Keys to spam: type a key name and press "+", or press the keyboard button and then
  the key or mouse button itself.
- Start and Stop with the buttons, or with the toggle hotkey (F6 until you set another).
- Hold hotkeys: spam while held; focus hold spams only its own key; right-click hold
  spams only right clicks.
- Target windows: parts of window titles, separated by commas. With "Pause when game
  window unfocused" on, spamming pauses while none of them is in front.
- Profiles are saved with Save into the "profiles" folder beside the program, one .json
  file each. Where that folder cannot be written, they go to
  %APPDATA%\\DRAVOLIN SPAMMER\\profiles instead.
README

mkdir -p dist
rm -f "$archive"
(cd "$stage" && zip -q -r -X "$archive" "$name")
exe_size=$(stat -c %s "$stage/$name/dravolin_spammer.exe")
size=$(stat -c %s "$archive")
echo "dravolin_spammer.exe: $exe_size bytes ($(awk "BEGIN { printf \"%.1f\", $exe_size / 1048576 }") MiB)"
echo "dist/$(basename "$archive"): $size bytes ($(awk "BEGIN { printf \"%.1f\", $size / 1048576 }") MiB)"
