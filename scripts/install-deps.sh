#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Quindle need;
# with "fuzz", also the clang toolchain that the fuzz targets need; with
# "windows", the mingw-w64 cross compiler and wine that make test-windows needs;
# with "package", what makes and checks the Debian package. Idempotent:
# packages already present are skipped, and apt is not touched at all when
# nothing is missing.
set -eu

PACKAGES="
cmake
make
g++
pkg-config
qt6-base-dev
qt6-base-dev-tools
qt6-l10n-tools
qt6-translations-l10n
libgl1-mesa-dev
libexiv2-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
xvfb
xauth
fonts-dejavu-core
locales
tzdata
libimage-exiftool-perl
"
# The fuzzers are built with clang's libFuzzer; plain test runs do without it.
FUZZ_PACKAGES="
clang
libclang-rt-14-dev
llvm
"
if [ "${1:-}" = "fuzz" ]; then
    PACKAGES="$PACKAGES $FUZZ_PACKAGES"
fi
# The Windows build: the mingw-w64 cross compilers, wine to run the programs
# and tests, the source packages of the libraries built for Windows
# (dpkg-dev), NSIS for the installer, the icon's tools, and what drives the
# window on a virtual display.
WINDOWS_PACKAGES="
g++-mingw-w64-x86-64-posix
g++-mingw-w64-i686
wine64
ninja-build
dpkg-dev
nsis
librsvg2-bin
icoutils
xvfb
xdotool
scrot
"
if [ "${1:-}" = "windows" ]; then
    PACKAGES="$PACKAGES $WINDOWS_PACKAGES"
fi
# The Debian package: CPack's DEB generator asks dpkg-shlibdeps for the
# dependencies, the icon's sizes are drawn with rsvg-convert, lintian checks the
# package, and the installed window is driven on a virtual display with xdotool
# and closed as a window manager would (python3-xlib).
PACKAGE_PACKAGES="
dpkg-dev
librsvg2-bin
lintian
desktop-file-utils
appstream
xdotool
python3-xlib
"
if [ "${1:-}" = "package" ]; then
    PACKAGES="$PACKAGES $PACKAGE_PACKAGES"
fi
# The tools the benchmarks compare Quindle with (exiftool, which the geotag tests
# also use, is in the list above). The harness reports one that is missing as
# skipped, so failing to install them stops nothing.
BENCH_PACKAGES="
exiv2
python3-pandas
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

# apt-get source needs deb-src entries: the machine's own deb entries, as sources.
source_entries_missing() {
    ! grep -qs '^deb-src \|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources
}
add_source_entries() {
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && [ "${file##*/}" != quindle-src.sources ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$file"
        echo
    done > /etc/apt/sources.list.d/quindle-src.sources
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > /etc/apt/sources.list.d/quindle-src.list
    fi
}
update_sources=false
if [ "${1:-}" = "windows" ] && source_entries_missing; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "no deb-src entry for apt-get source (run as root to add them)" >&2
        exit 1
    fi
    add_source_entries
    update_sources=true
fi

if [ -n "$missing" ] || $update_sources; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages:$missing (run as root to install them)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    [ -z "$missing" ] || apt-get install -y -q --no-install-recommends $missing
fi

if [ "${1:-}" = "bench" ]; then
    missing=""
    for p in $BENCH_PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    # @foxglove/ulog, which the harness installs with npm, runs on Node.js; a
    # Node.js of another source that brings its own npm serves as well.
    command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
    if [ -n "$missing" ] && [ "$(id -u)" -ne 0 ]; then
        echo "benchmark anchors missing:$missing (run as root to install them)" >&2
    elif [ -n "$missing" ]; then
        export DEBIAN_FRONTEND=noninteractive
        { apt-get update -q && apt-get install -y -q --no-install-recommends $missing; } ||
            echo "benchmark anchors not installed:$missing" >&2
    fi
fi

# The parsing tests run a second time under a comma-decimal locale, and
# make test-anywhere runs the whole suite in it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing locale de_DE.UTF-8 (run as root to generate it)" >&2
        exit 1
    fi
    sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
fi
