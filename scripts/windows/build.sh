#!/usr/bin/env bash
# build.sh -- cross-builds the Windows program (velomir_gui.exe) and the test
# programs that run under Wine, with Debian's mingw-w64 (posix thread model).
#
# Every library is built for Windows from Debian's own source packages
# (apt-get source, from deb-src entries that mirror the archive the machine
# already uses): Tcl/Tk 8.6, libwebp with libwebpmux, libspng,
# libjpeg-turbo, and for the tests libpng and GoogleTest (the googletest
# package's sources).  zlib is Debian's libz-mingw-w64-dev.  Nothing
# prebuilt is downloaded, and the prebuilt zlib DLL that Tcl's source tarball
# carries is removed before Tcl is built.
#
# Everything it writes lies outside the source tree:
#   $VELOMIR_WIN_CACHE (default /var/cache/velomir-win)
#     src/      the unpacked source packages
#     build/    one build folder per library, and app-<hash>/ for the
#               program, one per checkout (scripts/windows/common.sh)
#     prefix/   the Windows libraries, headers and pkg-config files
#     stamps/   one stamp per finished step; a step with a stamp is skipped
#   $VELOMIR_WIN_OUT (default $VELOMIR_WIN_CACHE/velomir-win-x64)
#     the folder a user copies to a Windows machine: velomir_gui.exe, its
#     DLLs, tcl/, tk/, dnd/tkdnd/win-x64/ and app.ico
#
# A change of the program's sources rebuilds the program only (ninja);
# remove a stamp to redo that library.  VELOMIR_WIN_REBUILD=1 forgets every
# stamp.
#
# usage: scripts/windows/build.sh [libs]    (libs: stop after the libraries)
# VELOMIR_JOBS sets the number of parallel jobs (default: nproc).

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/windows/common.sh"
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
sysroot=/usr/$host
src=$cache/src
prefix=$cache/prefix
stamps=$cache/stamps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
export VELOMIR_WIN_PREFIX=$prefix

# Source packages: Debian source name, and the folder it is unpacked to.
SOURCES="tcl8.6 tk8.6 libwebp libspng libjpeg-turbo libpng1.6"

log() { echo "== windows: $*"; }
fail() {
  echo "windows build: FAILED: $*" >&2
  exit 1
}
stamp_done() { [ -f "$stamps/$1" ]; }
stamp() { touch "$stamps/$1"; }

# --- Tools and Debian sources -----------------------------------------------------

# scripts/windows/setup.sh installs the packages and adds the deb-src entries.

# Unpacks the source package $1 into $src/$1 with Debian's patches applied.
# When the archive cannot serve the newest version (a missing file), the
# older versions it lists are tried, newest first.
fetch_source() {
  local pkg=$1 dl=$src/dl/$1
  stamp_done "src-$pkg" && return 0
  mkdir -p "$dl"
  local versions ok=""
  versions=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq)
  [ -n "$versions" ] || return 1
  for v in $versions; do
    log "fetching source $pkg $v"
    if (cd "$dl" && apt-get source --download-only -qq "$pkg=$v" >"$dl/fetch.log" 2>&1); then
      ok=$v
      break
    fi
    grep -E '^E:' "$dl/fetch.log" | sed 's/^/   /' >&2 || true
  done
  [ -n "$ok" ] || return 1
  local dsc
  dsc=$(ls "$dl"/"${pkg}"_"${ok#*:}".dsc)
  rm -rf "${src:?}/$pkg"
  dpkg-source -x "$dsc" "$src/$pkg" >"$dl/unpack.log" 2>&1 || fail "dpkg-source -x $dsc (see $dl/unpack.log)"
  stamp "src-$pkg"
}

# --- Libraries --------------------------------------------------------------------

cmake_lib() {  # name, source folder, cmake arguments...
  local name=$1 dir=$2
  shift 2
  stamp_done "lib-$name" && return 0
  log "building $name"
  rm -rf "${work:?}/$name"
  cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$cache/logs/$name.log" 2>&1 || fail "$name: cmake failed (see $cache/logs/$name.log)"
  cmake --build "$work/$name" -j "$jobs" >>"$cache/logs/$name.log" 2>&1 ||
    fail "$name: build failed (see $cache/logs/$name.log)"
  cmake --install "$work/$name" >>"$cache/logs/$name.log" 2>&1 || fail "$name: install failed"
  stamp "lib-$name"
}

build_tcl() {
  stamp_done lib-tcl && return 0
  log "building Tcl"
  local s=$src/tcl8.6
  # Tcl's tarball carries zlib1.dll and import libraries built elsewhere;
  # they go, and Tcl links Debian's mingw-w64 zlib statically instead.
  rm -rf "$s/compat/zlib/win32" "$s/compat/zlib/win64" "$s/compat/zlib/win64-arm"
  rm -rf "${work:?}/tcl" && mkdir -p "$work/tcl"
  (
    cd "$work/tcl"
    CC=$cc "$s/win/configure" --host=$host --prefix="$prefix" --enable-64bit --enable-threads
    sed -i -e "s|\${ZLIB_DIR_NATIVE}/win64/libz.dll.a|$sysroot/lib/libz.a|" \
      -e 's|^\(SHARED_LIBRARIES[ \t]*=.*\)\$(\?{\?ZLIB_DLL_FILE}\?)\?|\1|' Makefile
    grep -q "$sysroot/lib/libz.a" Makefile
    make -j "$jobs" binaries libraries
    make install-binaries install-libraries
  ) >"$cache/logs/tcl.log" 2>&1 || fail "Tcl (see $cache/logs/tcl.log)"
  [ ! -e "$prefix/bin/zlib1.dll" ] || fail "Tcl installed a zlib1.dll"
  stamp lib-tcl
}

build_tk() {
  stamp_done lib-tk && return 0
  log "building Tk"
  rm -rf "${work:?}/tk" && mkdir -p "$work/tk"
  (
    cd "$work/tk"
    CC=$cc "$src/tk8.6/win/configure" --host=$host --prefix="$prefix" --enable-64bit --enable-threads \
      --with-tcl="$work/tcl"
    make -j "$jobs" binaries libraries
    make install-binaries install-libraries
  ) >"$cache/logs/tk.log" 2>&1 || fail "Tk (see $cache/logs/tk.log)"
  stamp lib-tk
}

build_libraries() {
  build_tcl
  build_tk
  cmake_lib libwebp "$src/libwebp" \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=ON \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SWAP_16BIT_CSP=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON
  cmake_lib libspng "$src/libspng" -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
    -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
  cmake_lib libjpeg-turbo "$src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
  cmake_lib libpng "$src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
  cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON
}

# The pkg-config files the program's build reads.  Everything in the prefix
# is static except Tcl and Tk, so each file names its libraries with their
# own dependencies, in link order (what pkg-config gives only with --static).
# zlib is Debian's static mingw-w64 archive, linked through the prefix, which
# holds no import library that -lz could pick instead.
write_pkgconfig() {
  local pc=$prefix/lib/pkgconfig lib=$prefix/lib
  mkdir -p "$pc"
  rm -f "$pc"/*.pc
  ln -sf "$sysroot/lib/libz.a" "$lib/libz.a"
  [ ! -e "$lib/libz.dll.a" ] || fail "$lib/libz.dll.a would shadow the static zlib"
  write_pc() {  # name, version, cflags, libs
    printf 'Name: %s\nDescription: %s for Windows (velomir cross prefix)\nVersion: %s\nCflags: %s\nLibs: -L%s %s\n' \
      "$1" "$1" "$2" "$3" "$lib" "$4" >"$pc/$1.pc"
  }
  write_pc zlib 1.2.13 "-I$sysroot/include" "-lz"
  write_pc libwebp 1.2.4 "-I$prefix/include" "-lwebp"
  write_pc libwebpmux 1.2.4 "-I$prefix/include" "-lwebpmux -lwebp"
  write_pc spng 0.7.3 "-I$prefix/include -DSPNG_STATIC" "-lspng_static -lz"
  write_pc libjpeg 2.1.5 "-I$prefix/include" "-ljpeg"
  write_pc libpng 1.6.39 "-I$prefix/include" "-lpng16 -lz"
  write_pc tcl8.6 8.6.13 "-I$prefix/include" "-ltcl86"
  write_pc tk8.6 8.6.13 "-I$prefix/include" "-ltk86 -ltcl86"
  for f in libwebp.a libwebpmux.a libspng_static.a libjpeg.a libpng16.a libtcl86.dll.a libtk86.dll.a libz.a; do
    [ -f "$lib/$f" ] || fail "missing $lib/$f"
  done
}

# --- tkdnd ------------------------------------------------------------------------

# tkdnd's Windows part (win/TkDND_OleDND.cpp, OLE drag and drop) built as a
# Tk extension DLL against the stubs of the prefix's Tcl and Tk, with
# tkdnd's own Tcl scripts beside it: the package folder dnd/tkdnd/win-x64.
# The optional drop-target helper (ATL, which mingw-w64 lacks) stays off, as
# it is by default.
tkdnd_dir=$prefix/tkdnd/win-x64
build_tkdnd() {
  stamp_done lib-tkdnd && return 0
  fetch_source tkdnd || return 1
  log "building tkdnd"
  local s=$src/tkdnd b=$work/tkdnd version
  version=$(sed -n 's/^SET *( *PKG_MAJOR_VERSION *\([0-9]*\) *)/\1/p' "$s/CMakeLists.txt").$(
    sed -n 's/^SET *( *PKG_MINOR_VERSION *\([0-9]*\) *)/\1/p' "$s/CMakeLists.txt")
  rm -rf "${b:?}" "${tkdnd_dir:?}"
  mkdir -p "$b/include" "$tkdnd_dir"
  # The source includes "Strsafe.h", which mingw-w64 has in lower case, and
  # still calls lstrcpyW, which that header hides unless told otherwise.
  printf '#define STRSAFE_NO_DEPRECATE\n#include <strsafe.h>\n' >"$b/include/Strsafe.h"
  (
    set -x
    "$cxx" -O2 -shared -DUNICODE -D_UNICODE -DUSE_TCL_STUBS -DUSE_TK_STUBS \
      -DPACKAGE_NAME='"tkdnd"' -DPACKAGE_VERSION="\"$version\"" \
      -I"$b/include" -I"$s/win" -I"$prefix/include" "$s/win/TkDND_OleDND.cpp" \
      -o "$tkdnd_dir/libtkdnd$version.dll" -L"$prefix/lib" -ltkstub86 -ltclstub86 \
      -lole32 -loleaut32 -luuid -lshell32 -static-libgcc -static-libstdc++ -Wl,--strip-all
  ) >"$cache/logs/tkdnd.log" 2>&1 || fail "tkdnd (see $cache/logs/tkdnd.log)"
  cp "$s"/library/*.tcl "$tkdnd_dir/"
  rm -f "$tkdnd_dir/pkgIndex.tcl"
  sed -e "s/@PACKAGE_VERSION@/$version/" -e "s/@PKG_LIB_FILE@/libtkdnd$version.dll/" \
    -e 's/@PACKAGE_NAME@/tkdnd/' "$s/pkgIndex.tcl.in" >"$tkdnd_dir/pkgIndex.tcl"
  stamp lib-tkdnd
}

# --- The program ------------------------------------------------------------------

build_program() {
  log "building the program and its Windows tests"
  cmake -S "$root" -B "$app" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMIR_WIN_PREFIX="$prefix" \
    -DVELOMIR_WITH_DND="$with_dnd" -DVELOMIR_TKDND_WIN_DIR="$tkdnd_dir" -DVELOMIR_BUILD_TESTS=ON >"$cache/logs/app-cmake.log" 2>&1 ||
    fail "cmake (see $cache/logs/app-cmake.log)"
  cmake --build "$app" -j "$jobs" --target velomir_windows ||
    fail "the program does not build for Windows"
}

# The folder a user copies: what the build laid out beside the executable,
# without the test programs.
lay_out() {
  local bin=$app/bin
  rm -rf "$out.new"
  mkdir -p "$out.new"
  cp "$bin/velomir_gui.exe" "$bin"/*.dll "$out.new/"
  # The debugging information stays in the build folder's copies.
  "$host-strip" --strip-debug "$out.new"/*.exe "$out.new"/*.dll
  cp "$bin/app.ico" "$out.new/"
  cp -r "$bin/tcl" "$bin/tk" "$out.new/"
  [ ! -d "$bin/dnd" ] || cp -r "$bin/dnd" "$out.new/"
  rm -rf "$out"
  mv "$out.new" "$out"
  log "the Windows folder: $out"
}

# --- Main -------------------------------------------------------------------------

mkdir -p "$src" "$work" "$prefix" "$stamps" "$cache/logs"
[ "${VELOMIR_WIN_REBUILD:-0}" != 1 ] || rm -f "$stamps"/*
"$root/scripts/windows/setup.sh"
for pkg in $SOURCES; do
  fetch_source "$pkg" || fail "apt-get source $pkg: the archive serves no complete source of it"
done
build_libraries
write_pkgconfig
[ "${1:-}" != libs ] || exit 0
with_dnd=ON
if ! build_tkdnd; then
  log "tkdnd: no source package to be had; the program is built without the drop layer"
  with_dnd=OFF
fi
build_program
lay_out
