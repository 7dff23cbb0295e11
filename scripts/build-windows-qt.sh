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

# Debian's host Qt provides moc, rcc, uic and the CMake host tool packages. Only what the program
# links is built: Core, Gui, Widgets, Network (the single-instance guard's local socket) and Test,
# the windows platform plugin and the styles; features no widget of the program uses are left out,
# which shortens the build and keeps their code out of the exe. -Os and one section per function
# let the program's link (--gc-sections) drop what it does not reach.
configure_options=(
    -static -static-runtime -release -optimize-size -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-glib
    -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-harfbuzz -qt-doubleconversion
    # Windows draws text with DirectWrite and GDI; FreeType would only feed the offscreen plugin.
    -no-freetype
    -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml
    -no-feature-vulkan
    # Debian's source has no tablet library; turning off all of direct2d breaks the
    # Windows platform plugin's link, so only its 1.1 variant goes.
    -no-feature-tabletevent -no-feature-direct2d1_1
    -no-feature-zstd -no-feature-sha3-fast
    # No built-in copy of the MIME database: nothing in the program asks for a file's type.
    -no-feature-mimetype-database
    # Network for local sockets only: no TLS, no network-information or TUIO plugins.
    -no-feature-ssl -no-feature-schannel -no-feature-networklistmanager -no-feature-tuiotouch
    -no-feature-jalalicalendar -no-feature-islamiccivilcalendar -no-feature-hijricalendar
    -no-feature-sharedmemory -no-feature-systemsemaphore
    -no-feature-transposeproxymodel -no-feature-concatenatetablesproxymodel
    -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader
    -no-feature-textmarkdownwriter -no-feature-movie
    -no-feature-sessionmanager -no-feature-undocommand
    -no-feature-gif -no-feature-ico -no-feature-imageformat_ppm -no-feature-imageformat_xbm
    # Widgets. The Windows Vista style refers to tab bars, tree and table views, group boxes,
    # radio buttons and message boxes without a configuration guard, and the profile name dialog
    # (QInputDialog) needs the text edit, the spin boxes and the stacked widget: those stay.
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-dial -no-feature-lcdnumber
    -no-feature-mdiarea -no-feature-splashscreen -no-feature-textbrowser -no-feature-fontcombobox
    -no-feature-fontdialog -no-feature-colordialog -no-feature-filedialog -no-feature-wizard
    -no-feature-errormessage -no-feature-progressdialog -no-feature-graphicsview
    -no-feature-dockwidget -no-feature-toolbox -no-feature-keysequenceedit
    -no-feature-undoview -no-feature-columnview -no-feature-tablewidget -no-feature-treewidget
    -no-feature-listwidget -no-feature-datawidgetmapper -no-feature-fscompleter
    -no-feature-scroller -no-feature-syntaxhighlighter -no-feature-commandlinkbutton
    -no-feature-splitter -no-feature-whatsthis -no-feature-itemmodeltester
)
section_flags="-ffunction-sections -fdata-sections"
options_hash=$(printf '%s\n' "${configure_options[@]}" "$section_flags" | sha256sum | cut -c1-12)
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
echo "build-windows-qt: building a static Qt $version for Windows (about 40 minutes on two cores)" >&2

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
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_C_FLAGS="$section_flags" -DCMAKE_CXX_FLAGS="$section_flags"
step build.log cmake --build . --parallel "$(nproc)"
step install.log cmake --install .
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "build-windows-qt: done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s," \
    "$(du -sm "$prefix" | cut -f1) MB" >&2
echo "$prefix"
