#!/bin/sh
# setup.sh -- what the Windows build and its Wine tests need on top of
# scripts/setup.sh: the mingw-w64 tool chain and zlib, Wine, icoutils
# (wrestool, for reading the executable's resources back), dpkg-dev (for
# apt-get source), and deb-src entries for the Debian archive the machine
# already uses, so that the libraries can be built from Debian's own sources.
# Does nothing when all of it is present already.
set -eu
PACKAGES="
  mingw-w64 libz-mingw-w64-dev dpkg-dev cmake ninja-build make pkg-config
  googletest tkdnd wine wine64 icoutils xvfb xauth
"
. "$(dirname "$0")/../packages.sh"

# deb-src entries: each enabled deb822 stanza and each one-line "deb" entry
# whose suite belongs to this release is mirrored as deb-src, with the same
# address and keyring.
if ! apt-cache showsrc tcl8.6 2>/dev/null | grep -q '^Package:'; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "windows setup: cannot tell this Debian release's code name" >&2; exit 1; }
  list=/etc/apt/sources.list.d/velomir-deb-src.sources
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$list" ] || continue
    awk -v codename="$codename" '
      function flush() {
        if (block != "" && types ~ /(^| )deb( |$)/ && enabled != "no" &&
            suites ~ ("(^| )" codename "(-[a-z]+)?( |$)")) print block
        block = ""; types = ""; suites = ""; enabled = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); block = block "Types: deb-src\n"; next }
      /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
      /^Enabled:/ { enabled = tolower($2) }
      { block = block $0 "\n" }
      END { flush() }' "$f" >>"$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v codename="$codename" '$1 == "deb" {
        for (i = 2; i <= NF; i++) if ($i ~ ("^" codename "(-[a-z]+)?$")) { sub(/^deb/, "deb-src"); print; next } }' \
      "$f" >>"$tmp"
  done
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "windows setup: found no Debian archive entry to mirror as deb-src" >&2
    exit 1
  fi
  echo "windows setup: adding deb-src entries ($list)"
  $SUDO install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  $SUDO apt-get update -qq
fi

# shellcheck disable=SC2086
install_packages $PACKAGES
