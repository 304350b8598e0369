#!/usr/bin/env bash
# check_windows.sh -- checks with mingw-w64 what Linux can check of the Windows build.
#
# Without an argument:
#   1. writes the resource script and manifest with the project's version
#      (cmake/resources.cmake), compiles the script with windres and reads
#      the result back: the icon group, the version resource and the manifest;
#   2. compiles (no link) each Windows-only translation unit in WINDOWS_TUS.
# With the path of a built velomir_gui.exe, checks that executable instead:
#   1. the same resource checks, on the resources read back from the exe,
#      and its icon images once more as wrestool and icotool (icoutils) see
#      them;
#   2. the GUI subsystem, and that every DLL it imports is either a system
#      DLL or lies beside it (so does every DLL those import in turn).
#
# Everything it writes goes to a temporary folder outside the source tree, which
# is removed at the end (set VELOMIR_KEEP_TMP=1 to keep it).  Exits non-zero on
# the first failure; prints "windows check: ok" when all is well.
#
# usage: scripts/check_windows.sh [path/to/velomir_gui.exe]

set -euo pipefail
shopt -s nullglob

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Windows-only translation units, relative to the repository root.  Each must
# build on its own with the mingw-w64 headers.  A unit may include <tcl.h> (the
# Linux copy of Tcl's headers builds for Windows too); it may not include <tk.h>,
# whose Linux copy needs X11 headers that mingw-w64 lacks -- list such units
# explicitly without it.
WINDOWS_TUS=(app/*_win.cpp convert/core/paths.cpp convert/core/files.cpp)

TCL_INCLUDE=/usr/include/tcl8.6
CXXFLAGS_WIN=(-std=c++20 -Wall -Wextra -Wpedantic -Werror)

# What the resources must carry: the version of the project() line of
# CMakeLists.txt, in Windows's four fields.
version=$(sed -n 's/^project(velomir VERSION \([0-9]*\.[0-9]*\.[0-9]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "windows check: FAILED: no version in CMakeLists.txt's project() line" >&2; exit 1; }
VERSION_DOTTED=$version.0
VERSION_COMMAS=$(sed 's/\./, /g' <<<"$VERSION_DOTTED")
ICON_SIZES="16 32 48 64 128 256"

fail() {
  echo "windows check: FAILED: $*" >&2
  exit 1
}

# --- Tools --------------------------------------------------------------------

# The cross tool chain, and cmake for the resource files.
. "$root/scripts/packages.sh"
install_packages mingw-w64 cmake
windres=x86_64-w64-mingw32-windres
command -v "$windres" >/dev/null || fail "$windres is missing"
command -v cmake >/dev/null || fail "cmake is missing"
# The posix thread model has std::thread and std::mutex, which the program uses;
# the default win32 model of Debian's mingw-w64 lacks them.
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || cxx=x86_64-w64-mingw32-g++
command -v "$cxx" >/dev/null || fail "x86_64-w64-mingw32-g++ is missing"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velomir-wincheck.XXXXXX")
if [ "${VELOMIR_KEEP_TMP:-0}" = 1 ]; then
  echo "output kept in $tmp"
else
  trap 'rm -rf "$tmp"' EXIT
fi

# --- Resources ------------------------------------------------------------------

# The resource script and the manifest as the build writes them.
cmake -DVELOMIR_RESOURCES_OUT="$tmp/resources" -P cmake/resources.cmake ||
  fail "cmake/resources.cmake could not write the resource files"
manifest=$tmp/resources/velomir.manifest

exe=${1:-}
if [ -n "$exe" ]; then
  [ -f "$exe" ] || fail "$exe: no such file"
  echo "== resources of $exe"
  compiled=$exe
else
  echo "== resources: $windres velomir.rc (from resources/velomir.rc.in)"
  "$windres" "$tmp/resources/velomir.rc" -O coff -o "$tmp/velomir.res" || fail "windres could not compile velomir.rc"
  compiled=$tmp/velomir.res
fi

# windres turns compiled resources (a .res file or an executable) back into
# resource-script text: the version resource comes back as VALUE lines and
# the manifest as quoted lines.
"$windres" -J coff -i "$compiled" -O rc -o "$tmp/readback.rc" || fail "windres could not read back $compiled"

# The icon group: one line per image, "\WWW\HHH\000\000", planes, bits, ...
# with width and height as octal escapes (0 meaning 256).
sed -n '/RT_GROUP_ICON/,/^END/p' "$tmp/readback.rc" >"$tmp/group.txt"
[ -s "$tmp/group.txt" ] || fail "no icon group in the resources"
icons=$(sed -n 's/^ *"\\\([0-7]*\)\\\([0-7]*\)[^"]*", *\([0-9]*\), *\([0-9]*\),.*/\1 \2 \4/p' "$tmp/group.txt" |
  while read -r w h bits; do
    w=$((8#$w)) h=$((8#$h))
    [ "$w" -eq 0 ] && w=256
    [ "$h" -eq 0 ] && h=256
    echo "${w}x${h}/${bits}"
  done | tr '\n' ' ')
echo "icon 1: ${icons% }"
for size in $ICON_SIZES; do
  case " $icons " in
    *" ${size}x${size}/32 "*) ;;
    *) fail "the icon has no 32-bit ${size}x${size} image" ;;
  esac
done
[ "$(wc -w <<<"$icons")" -eq 6 ] || fail "the icon should hold exactly six images"

sed -n '/^1 VERSIONINFO/,/^END/p' "$tmp/readback.rc" >"$tmp/version.txt"
[ -s "$tmp/version.txt" ] || fail "no version resource"
sed 's/^/  /' "$tmp/version.txt"
expect_version() {
  grep -qF -- "$1" "$tmp/version.txt" || fail "version resource lacks: $1"
}
expect_version "FILEVERSION $VERSION_COMMAS"
expect_version "PRODUCTVERSION $VERSION_COMMAS"
expect_version 'BLOCK "040904B0"'
expect_version "VALUE \"FileVersion\", \"$VERSION_DOTTED\""
expect_version "VALUE \"ProductVersion\", \"$VERSION_DOTTED\""
expect_version 'VALUE "ProductName", "Velomir"'
expect_version 'VALUE "FileDescription", "Velomir"'
expect_version 'VALUE "InternalName", "Velomir"'
expect_version 'VALUE "CompanyName", "Orvanta"'
expect_version 'VALUE "OriginalFilename", "velomir_gui.exe"'
expect_version 'VALUE "Translation", 0x409, 1200'

# The manifest as embedded (RT_MANIFEST is type 24), unquoted again.
sed -n '/^1 24 /,/^END/p' "$tmp/readback.rc" | sed -n 's/^ *"\(.*\)\\n"$/\1/p' | sed 's/""/"/g' >"$tmp/manifest.xml"
[ -s "$tmp/manifest.xml" ] || fail "no manifest with id 1 in the resources"
echo "manifest (id 1, $(wc -c <"$tmp/manifest.xml") bytes):"
grep -oE '<(requestedExecutionLevel|longPathAware)[^>]*>[^<]*|name="Microsoft\.Windows\.Common-Controls" version="[^"]*"' \
  "$tmp/manifest.xml" | sed 's/^/  /'
cmp -s "$tmp/manifest.xml" "$manifest" || fail "embedded manifest differs from resources/velomir.manifest.in"
grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$tmp/manifest.xml" ||
  fail "manifest does not ask for asInvoker"
grep -q '<longPathAware[^>]*>true</longPathAware>' "$tmp/manifest.xml" || fail "manifest is not long-path aware"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$tmp/manifest.xml" ||
  fail "manifest does not depend on Common Controls 6"
grep -q 'publicKeyToken="6595b64144ccf1df"' "$tmp/manifest.xml" || fail "Common Controls key token missing"
if grep -qiE '<dpiAware|<dpiAwareness' "$tmp/manifest.xml"; then
  fail "manifest declares DPI awareness"
fi
# A malformed manifest stops the program from starting at all ("side-by-side
# configuration is incorrect"), so make sure it is well-formed XML.
if command -v python3 >/dev/null; then
  python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$tmp/manifest.xml" ||
    fail "manifest is not well-formed XML"
  echo "  well-formed XML"
fi

if [ -n "$exe" ]; then
  # The icon group as icoutils reads it from the executable.
  wrestool -x -t 14 "$exe" >"$tmp/group.ico" || fail "wrestool finds no icon group in $exe"
  listed=$(icotool -l "$tmp/group.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2\/\3/p' | tr '\n' ' ')
  echo "icotool: ${listed% }"
  [ "${listed% }" = "${icons% }" ] || fail "icotool lists other icon images than windres: $listed"

  objdump=x86_64-w64-mingw32-objdump
  "$objdump" -p "$exe" >"$tmp/headers.txt" || fail "$objdump cannot read $exe"
  grep -qE '^Subsystem[[:space:]]+0*2[[:space:]]+\(Windows GUI\)' "$tmp/headers.txt" ||
    fail "$exe is not a GUI-subsystem program"
  echo "subsystem: Windows GUI"
  # Imports, followed through the DLLs beside the executable.
  folder=$(dirname "$exe")
  seen=" "
  todo=$(basename "$exe")
  while [ -n "$todo" ]; do
    set -- $todo
    file=$1
    shift
    todo="$*"
    for dll in $("$objdump" -p "$folder/$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
      lower=$(tr 'A-Z' 'a-z' <<<"$dll")
      case "$seen" in *" $lower "*) continue ;; esac
      seen="$seen$lower "
      if [ -f "$folder/$dll" ]; then
        todo="$todo $dll"
        echo "  $file needs $dll: beside it"
      elif [ -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$lower" ] ||
           [ -f "/usr/lib/wine/x86_64-windows/$lower" ] || [[ "$lower" == api-ms-win-* ]]; then
        echo "  $file needs $dll: a system DLL"
      else
        fail "$file needs $dll, which is neither a system DLL nor beside it"
      fi
    done
  done
  echo "windows check: ok"
  exit 0
fi

# --- Windows-only translation units ---------------------------------------------

echo "== translation units: $cxx ${CXXFLAGS_WIN[*]} -c"
if [ "${#WINDOWS_TUS[@]}" -eq 0 ]; then
  echo "  (none listed)"
fi
for tu in "${WINDOWS_TUS[@]}"; do
  [ -f "$tu" ] || fail "$tu: no such file"
  # Ask the preprocessor which headers the unit pulls in, missing ones included,
  # to know whether it needs Tcl's headers.
  deps=$("$cxx" -std=c++20 -I"$root" -I"$root/convert" -M -MG "$tu" | sed 's/\\$//' | tr -s ' ' '\n')
  extra=()
  if grep -qE '(^|/)tk\.h$' <<<"$deps"; then
    fail "$tu includes <tk.h>, which does not build with mingw-w64 here; take it out of WINDOWS_TUS"
  fi
  if grep -qE '(^|/)tcl\.h$' <<<"$deps"; then
    extra=(-I"$TCL_INCLUDE")
  fi
  obj="$tmp/$(basename "${tu%.*}").o"
  "$cxx" "${CXXFLAGS_WIN[@]}" -I"$root" -I"$root/convert" "${extra[@]}" -c "$tu" -o "$obj" || fail "$tu does not compile for Windows"
  echo "  $tu: ok${extra:+ (with Tcl headers)}"
done

echo "windows check: ok"
