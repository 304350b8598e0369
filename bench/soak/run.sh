#!/bin/sh
# The soak run: a few thousand small PNG files through the real App under
# Xvfb, in rounds, with files added and the queue cleared during each batch;
# the process's memory (VmRSS) after the rounds against before them, and
# every output checked as a WebP file with dwebp.  Not part of the tests.
#
#   bench/soak/run.sh [files per round] [rounds]     (default 2000 3)
#
#   VELOMIR_SOAK_BUILD   build folder (default <repo>/build-soak)
#   VELOMIR_SOAK_WORK    pictures and outputs (default /tmp/velomir-soak)
#   VELOMIR_SOAK_MARGIN_KB  allowed growth of VmRSS (default 4096)
# Needs cmake, ninja, Xvfb and dwebp (Debian webp).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELOMIR_SOAK_BUILD:-$root/build-soak}
work=${VELOMIR_SOAK_WORK:-/tmp/velomir-soak}
margin=${VELOMIR_SOAK_MARGIN_KB:-4096}
n=${1:-2000}
rounds=${2:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMIR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 4 --target velomir_soak >/dev/null

rm -rf "$work/out"
mkdir -p "$work"
"$root/tests/xvfb_run.sh" "$build/bin/velomir_soak" "$work" "$n" "$rounds" | tee "$work/figures.txt"

fig() { sed -n "s/^$1 //p" "$work/figures.txt"; }
status=0
growth=$(fig rss_growth_kb)
# After the first round the program's tables hold their largest size; what
# the later rounds add is what a leak would show.
later=$(( $(fig "rss_after_round_${rounds}_kb") - $(fig rss_after_round_1_kb) ))
echo "rss growth over the rounds ${growth} KiB, over rounds 2 to $rounds ${later} KiB"
if [ -z "$growth" ] || [ "$growth" -gt "$margin" ]; then
  echo "soak: VmRSS grew by ${growth:-?} KiB over the rounds (allowed $margin)"
  status=1
fi

outputs=0
bad=0
for f in "$work/out"/*.webp; do
  [ -e "$f" ] || continue
  outputs=$((outputs + 1))
  dwebp -quiet "$f" -o /dev/null 2>/dev/null || { bad=$((bad + 1)); echo "soak: not a valid WebP: $f"; }
done
temps=$(find "$work/out" -name '.velomir-*.tmp' | wc -l)
sources=$(find "$work/src" -name '*.png' | wc -l)
echo "outputs $outputs (of $sources sources), invalid $bad, temporary files left $temps"
[ "$bad" -eq 0 ] && [ "$temps" -eq 0 ] && [ "$outputs" -gt 0 ] || status=1
[ $status -eq 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit $status
