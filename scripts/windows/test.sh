#!/usr/bin/env bash
# test.sh -- runs the Windows program and its tests under Wine, after
# scripts/windows/build.sh:
#   1. the Windows test programs (ctest in the Windows build, each case its
#      own Wine process, all on one Xvfb display);
#   2. the resources, subsystem and DLLs of the folder's velomir_gui.exe
#      (scripts/check_windows.sh EXE);
#   3. on an Xvfb display whose work area leaves a 62-pixel strip at the left
#      and 40 pixels at the bottom, as a task bar would:
#      - velomir_gui.exe from (a copy of) the Windows folder in a path with
#        blanks and Turkish letters, with TCL_LIBRARY and TK_LIBRARY pointing
#        elsewhere: its window as user32 sees it (title, place, client size),
#        closed through WM_CLOSE, exit status 0;
#      - the same folder without tcl/, tk/ or dnd/: exit status 1, the
#        failure reported on the standard error stream, no window;
#      - the GUI smoke tool (tests/windows/gui_smoke.cpp): the title and the
#        placement in that work area, PNG files (one with blanks and Turkish
#        letters in its path) dropped on the queue and converted with the
#        convert button, and the WebP files compared byte for byte with
#        those the Linux build's copy of the tool writes.
#
# The Linux build is $VELOMIR_LINUX_BUILD_DIR (default build/); its
# velomir_gui_smoke target is built here when missing.
#
# usage: scripts/windows/test.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/windows/common.sh"
linux=${VELOMIR_LINUX_BUILD_DIR:-$root/build}
pngsuite=$root/../shared/testdata/pngsuite
wine_run=$root/scripts/windows/wine_run.sh
title="Velomir v1.3.2"
# The work area of the display (left, top, width, height, as _NET_WORKAREA
# gives it), the RECT that SystemParametersInfoW reports for it, and the
# main window's placement in it.
workarea_x11="62, 0, 1858, 1040"
workarea_rect="62 0 1920 1040"
geometry="1120x760+431+200"
# Wine reads the command line in the locale's character set.
export LC_ALL=C.UTF-8

passed=0
failed=0
check() {  # description, then the command whose success is checked
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok: $what"
  else
    failed=$((failed + 1))
    echo "  FAILED: $what"
  fi
}
# A Unix path as Wine's drive Z: names it.
win_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# The value of "key: value" line $2 in file $1 (Windows programs end their
# lines with CR LF).
value() { tr -d '\r' <"$1" | sed -n "s/^$2: //p" | head -n 1; }

# The Windows folder at $1, less the entry $2: copies of the program and its
# DLLs (a link would lead start-up back to the complete folder), links to
# the rest.
copy_folder() {
  local item
  mkdir -p "$1"
  for item in "$out"/*; do
    case "$(basename "$item")" in
      "$2") ;;
      *.exe | *.dll) cp "$item" "$1/" ;;
      *) ln -s "$item" "$1/" ;;
    esac
  done
}

# --- On the Xvfb display --------------------------------------------------------

on_display() {
  local tmp
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/velomir-wine.XXXXXX")
  trap 'rm -rf "$tmp"' RETURN
  xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "$workarea_x11"

  echo "== velomir_gui.exe under Wine"
  # The folder copied to a place whose path holds blanks and Turkish
  # letters, as "Program Files" in a Turkish Windows would.
  local place="$tmp/Program Dosyaları/Velomir ağaç Ş"
  copy_folder "$place" ""
  TCL_LIBRARY='C:\nowhere\tcl' TK_LIBRARY='C:\nowhere\tk' "$wine_run" "$place/velomir_gui.exe" \
    >"$tmp/gui.out" 2>&1 &
  local gui=$!
  local rc=0
  "$wine_run" "$app/bin/window_probe.exe" "$title" close >"$tmp/probe.out" 2>&1 || rc=$?
  sed 's/^/    /' "$tmp/probe.out"
  check "the main window \"$title\" opens" test "$rc" = 0
  check "its frame lies at 431,200 of the work area" test "$(value "$tmp/probe.out" frame)" = "431 200"
  check "its client area is 1120x760" test "$(value "$tmp/probe.out" client)" = "1120 760"
  rc=0
  wait "$gui" || rc=$?
  check "closing the window ends the program with status 0" test "$rc" = 0

  # Each missing part, and what the error report names.
  local missing report
  for missing in "tcl:Tcl cannot start" "tk:Tk cannot start" "dnd:Unable to load tkdnd library."; do
    report=${missing#*:}
    missing=${missing%%:*}
    copy_folder "$tmp/without-$missing" "$missing"
    rc=0
    timeout 120 "$wine_run" "$tmp/without-$missing/velomir_gui.exe" >"$tmp/missing.out" 2>&1 || rc=$?
    check "without $missing/ the program ends with status 1" test "$rc" = 1
    check "  and reports \"$report\"" grep -qF "$report" "$tmp/missing.out"
  done
  check "no window was left open" test -z "$(xwininfo -root -tree | grep -F "\"$title\"" || true)"

  echo "== the GUI smoke tool, Windows and Linux"
  local pngs=() names=() name
  mkdir -p "$tmp/gir di" "$tmp/win out" "$tmp/linux out"
  cp "$pngsuite/basn6a08.png" "$tmp/gir di/çiçek ağaç Ş.png"
  names+=("çiçek ağaç Ş")
  for name in basn2c16 basn3p08 basi6a16 basn0g04; do
    cp "$pngsuite/$name.png" "$tmp/gir di/$name.png"
    names+=("$name")
  done
  for name in "${names[@]}"; do pngs+=("$tmp/gir di/$name.png"); done
  local win_pngs=()
  for name in "${pngs[@]}"; do win_pngs+=("$(win_path "$name")"); done
  rc=0
  "$wine_run" "$app/bin/velomir_gui_smoke.exe" "$(win_path "$tmp/win out")" 85 "${win_pngs[@]}" \
    >"$tmp/win.out" 2>&1 || rc=$?
  sed 's/^/    /' "$tmp/win.out"
  check "the smoke tool ran to its end" test "$rc" = 0
  check "the title is $title" test "$(value "$tmp/win.out" title)" = "$title"
  check "the work area is the display's" test "$(value "$tmp/win.out" workarea)" = "$workarea_rect"
  check "the placement is $geometry" test "$(value "$tmp/win.out" geometry)" = "$geometry"
  check "the drop layer (tkdnd) loaded" test "$(value "$tmp/win.out" has_dnd)" = 1
  check "the batch ended" test "$(value "$tmp/win.out" status)" = "Dönüşüm tamamlandı"
  rc=0
  "$linux/bin/velomir_gui_smoke" "$tmp/linux out" 85 "${pngs[@]}" >"$tmp/linux.out" 2>&1 || rc=$?
  check "the Linux smoke tool ran to its end" test "$rc" = 0
  for name in "${names[@]}"; do
    check "$name.webp: the same bytes as the Linux build's" \
      cmp "$tmp/win out/$name.webp" "$tmp/linux out/$name.webp"
  done

  echo "wine checks: $passed passed, $failed failed"
  [ "$failed" = 0 ]
}

if [ "${1:-}" = --on-display ]; then
  on_display
  exit
fi

# --- Main -------------------------------------------------------------------------

[ -x "$out/velomir_gui.exe" ] && [ -f "$app/CTestTestfile.cmake" ] ||
  { echo "windows tests: build first (scripts/windows/build.sh)" >&2; exit 1; }
[ -f "$linux/build.ninja" ] ||
  { echo "windows tests: no Linux build in $linux (scripts/build.sh)" >&2; exit 1; }
cmake --build "$linux" -j "$jobs" --target velomir_gui_smoke >/dev/null

status=0
echo "== Windows test programs under Wine"
"$root/tests/xvfb_run.sh" ctest --test-dir "$app" -j "$jobs" --output-on-failure --no-tests=error --timeout 300 || status=1
"$wine_run" --wait
"$root/scripts/check_windows.sh" "$out/velomir_gui.exe" || status=1
"$root/tests/xvfb_run.sh" "$0" --on-display || status=1
"$wine_run" --wait
exit $status
