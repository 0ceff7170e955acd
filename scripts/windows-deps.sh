#!/bin/sh
# The libraries the Windows build links, cross-built once with Debian's
# mingw-w64 and kept in the user's cache folder, keyed by version, so that a
# second run costs nothing:
#   - Qt 6.4.2 base for mingw-w64, unpacked from ../shared/windows-qt;
#   - GoogleTest, from Debian's /usr/src/googletest;
#   - libexiv2 and the expat it reads XMP with, from Debian's source packages.
# Prints the folder that holds them (qt6-mingw64/ and prefix/) on its last line.
# Without ../shared/windows-qt there is no Qt for Windows: it says so and fails.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
shared_qt=${QUINDLE_WINDOWS_QT:-$root/../shared/windows-qt}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quindle-windows
toolchain="$shared_qt/mingw64.cmake"
jobs=$(nproc 2>/dev/null || echo 2)

say() { echo "windows-deps: $*" >&2; }

if [ ! -f "$shared_qt/qt6-mingw64.tar.xz" ] || [ ! -f "$toolchain" ]; then
    say "no Qt for Windows: $shared_qt/qt6-mingw64.tar.xz is not there."
    say "The Windows build needs that archive (Qt 6.4.2 base cross-built for mingw-w64);"
    say "point QUINDLE_WINDOWS_QT at the folder that holds it and mingw64.cmake."
    exit 1
fi
mkdir -p "$cache"
prefix="$cache/prefix"

# A step is done when its stamp names the same inputs as now.
done_already() { [ -f "$cache/$1.stamp" ] && [ "$(cat "$cache/$1.stamp")" = "$2" ]; }
mark_done() { echo "$2" > "$cache/$1.stamp"; }

unpack_qt() {
    key=$(sha256sum "$shared_qt/qt6-mingw64.tar.xz" | cut -d' ' -f1)
    done_already qt "$key" && return 0
    say "unpacking Qt for Windows"
    rm -rf "$cache/qt6-mingw64"
    tar -C "$cache" -xJf "$shared_qt/qt6-mingw64.tar.xz"
    mark_done qt "$key"
}

cross_cmake() {
    src=$1; build=$2; shift 2
    rm -rf "$build"
    mkdir -p "$(dirname "$build")"
    cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/pkg/windows/toolchain.cmake" \
        -DQUINDLE_MINGW_TOOLCHAIN="$toolchain" -DQUINDLE_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$build.log" 2>&1 &&
        cmake --build "$build" -j "$jobs" >> "$build.log" 2>&1 &&
        cmake --install "$build" >> "$build.log" 2>&1 || {
        tail -n 40 "$build.log" >&2
        say "building $src failed; the whole log: $build.log"
        exit 1
    }
}

build_googletest() {
    key=$(dpkg-query -W -f='${Version}' googletest)
    done_already googletest "$key" && return 0
    say "building GoogleTest $key for Windows"
    cross_cmake /usr/src/googletest "$cache/work/googletest" -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=OFF
    mark_done googletest "$key"
}

# The source package as Debian ships it, its patches applied, in work/NAME-src:
# the version asked for, else the newest one a source entry serves (a mirror
# may carry the security update's binaries but not its source).
debian_source() {
    rm -rf "$cache/work/$1-src"
    mkdir -p "$cache/work/$1-src"
    for version in "$2" $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V -r); do
        if (cd "$cache/work/$1-src" && apt-get source -q "$1=$version" >/dev/null 2>&1); then
            say "$1 $version from its source package"
            find "$cache/work/$1-src" -mindepth 1 -maxdepth 1 -type d | head -n 1
            return 0
        fi
    done
    say "apt-get source $1 failed: is there a deb-src entry? (scripts/install-deps.sh windows adds one)"
    exit 1
}

build_expat() {
    version=$(dpkg-query -W -f='${Version}' libexpat1-dev)
    done_already expat "$version" && return 0
    say "building expat $version for Windows"
    src=$(debian_source expat "$version")
    [ -f "$src/CMakeLists.txt" ] || src="$src/expat"
    # No DTDs: XMP packets need none, and the CMake build of this source cannot
    # compile them (a check written for the autotools build).
    cross_cmake "$src" "$cache/work/expat" -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
        -DEXPAT_SHARED_LIBS=ON -DEXPAT_DTD=OFF
    mark_done expat "$version"
}

build_exiv2() {
    version=$(dpkg-query -W -f='${Version}' libexiv2-dev)
    key="$version with expat $(cat "$cache/expat.stamp")"
    done_already exiv2 "$key" && return 0
    say "building libexiv2 $version for Windows"
    src=$(debian_source exiv2 "$version")
    # PNG (and with it zlib) is left out: Quindle reads and writes JPEGs only.
    cross_cmake "$src" "$cache/work/exiv2" -DBUILD_SHARED_LIBS=ON \
        -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=OFF -DEXIV2_ENABLE_NLS=OFF \
        -DEXIV2_ENABLE_PRINTUCS2=ON -DEXIV2_ENABLE_LENSDATA=OFF \
        -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF \
        -DEXIV2_BUILD_UNIT_TESTS=OFF -DEXIV2_BUILD_DOC=OFF -DEXIV2_ENABLE_WEBREADY=OFF \
        -DEXIV2_ENABLE_CURL=OFF -DEXIV2_ENABLE_SSH=OFF
    mark_done exiv2 "$key"
}

unpack_qt
build_googletest
build_expat
build_exiv2
rm -rf "$cache/work"
echo "$cache"
