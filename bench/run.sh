#!/bin/sh
# Times the program's conversion of large pictures against cwebp with the same
# settings, on the same files in the same run, and the GUI thread's timer
# lateness during a batch.  Prints Markdown tables (see bench/README.md).
#
#   bench/run.sh <build-dir> [work-dir] [runs]
#
# <build-dir> is a configured and built tree (its bin/ holds the bench
# programs); work-dir (default /tmp/velomir-bench) receives the pictures and
# outputs; each measurement is made `runs` times (default 5), the program and
# cwebp alternating, and the median is reported.  Needs cwebp (Debian webp),
# /usr/bin/time (Debian time) and, for the GUI part, Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=${2:-/tmp/velomir-bench}
runs=${3:-5}
bin=$build/bin
mkdir -p "$work/pics" "$work/out"

for p in photo alpha screen; do
  [ -s "$work/pics/$p.png" ] || { "$bin/velomir_make_pictures" "$work/pics"; break; }
done

now_ns() { date +%s%N; }

# Runs a command once; appends "wall_ms cpu_ms peak_kb" to the file $1.
measure() {
  out=$1; shift
  t0=$(now_ns)
  /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$@" >/dev/null
  t1=$(now_ns)
  awk -v w="$(( (t1 - t0) / 1000000 ))" '{ printf "%d %d %d\n", w, ($1 + $2) * 1000, $3 }' \
    "$work/time.txt" >>"$out"
}

# The median of column $2 of file $1; the maximum for the memory column.
median() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { awk -v c="$2" '{ print $c }' "$1" | sort -n | tail -n 1; }

echo "| picture | mode | velomir wall ms | cwebp wall ms | wall ratio | velomir CPU ms | cwebp CPU ms | CPU ratio | velomir peak MB | cwebp peak MB | memory ratio | same bytes |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for p in photo alpha screen; do
  src="$work/pics/$p.png"
  for mode in lossy lossless; do
    if [ "$mode" = lossy ]; then
      set -- -q 85 -m 6 -mt -alpha_q 100
    else
      set -- -lossless -exact -q 80 -m 6 -mt
    fi
    ours="$work/ours.txt"; ref="$work/ref.txt"
    : >"$ours"; : >"$ref"
    i=0
    while [ $i -lt "$runs" ]; do
      measure "$ours" "$bin/velomir_bench_convert" "$mode" "$src" "$work/out/$p.$mode.velomir.webp"
      measure "$ref" cwebp -quiet "$@" "$src" -o "$work/out/$p.$mode.cwebp.webp"
      i=$((i + 1))
    done
    same=no
    cmp -s "$work/out/$p.$mode.velomir.webp" "$work/out/$p.$mode.cwebp.webp" && same=yes
    ow=$(median "$ours" 1); rw=$(median "$ref" 1)
    oc=$(median "$ours" 2); rc=$(median "$ref" 2)
    om=$(maximum "$ours" 3); rm_=$(maximum "$ref" 3)
    awk -v p="$p" -v m="$mode" -v ow="$ow" -v rw="$rw" -v oc="$oc" -v rc="$rc" -v om="$om" -v rm="$rm_" -v s="$same" \
      'BEGIN { printf "| %s | %s | %d | %d | %.3f | %d | %d | %.3f | %.1f | %.1f | %.3f | %s |\n",
               p, m, ow, rw, ow / rw, oc, rc, oc / rc, om / 1024, rm / 1024, om / rm, s }'
  done
done

echo
echo "GUI thread during a batch of the three pictures (10 ms after-timer, lateness):"
for mode in lossy lossless; do
  echo
  echo "$mode:"
  "$root/tests/xvfb_run.sh" "$bin/velomir_bench_gui" "$mode" \
    "$work/pics/photo.png" "$work/pics/alpha.png" "$work/pics/screen.png" | sed 's/^/    /'
done
