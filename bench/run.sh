#!/bin/sh
# Builds the benchmarks (Release, in a build folder of their own), then times
# the program's conversion of large pictures against cwebp on the same files
# in the same run, and measures how late the GUI thread's timers run during a
# batch.  Prints Markdown tables (see bench/README.md).
#
#   bench/run.sh [runs]
#
# Each measurement is made `runs` times (default 3), the program and the two
# cwebp variants taking turns, and the median is reported (peak memory: the
# largest of the runs).  Environment:
#   VELOMIR_BENCH_BUILD  build folder (default <repo>/build-bench)
#   VELOMIR_BENCH_WORK   pictures and outputs (default /tmp/velomir-bench)
#   VELOMIR_BENCH_CALLGRIND=1  instead of the timings, count the instructions
#                        of one conversion of each picture, the program's and
#                        cwebp -mt's, under valgrind's callgrind (`runs` is
#                        then ignored: the counts repeat)
#   VELOMIR_BENCH_DIVISOR  for the instruction count, each picture side is
#                        divided by this (default 3)
# Needs cmake, ninja, cwebp (Debian webp), /usr/bin/time (Debian time) and
# Xvfb; the instruction count needs valgrind instead of time and Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_BENCH_BUILD:-$root/build-bench}
work=${VELOMIR_BENCH_WORK:-/tmp/velomir-bench}
runs=${1:-3}
bin=$build/bin

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELOMIR_BUILD_BENCH=ON -DVELOMIR_BUILD_TESTS=OFF >/dev/null
targets="velomir_make_pictures velomir_bench_convert"
[ "${VELOMIR_BENCH_CALLGRIND:-0}" = 1 ] || targets="$targets velomir_bench_gui"
# shellcheck disable=SC2086  # one word a target
cmake --build "$build" -j 4 --target $targets \
  >"$work.build.log" 2>&1 || { cat "$work.build.log" >&2; exit 1; }

# Prints cwebp's settings that match the program's in mode $1 (lossy or
# lossless).
cwebp_settings() {
  if [ "$1" = lossy ]; then
    echo "-q 85 -m 6 -alpha_q 100"
  else
    echo "-lossless -exact -q 80 -m 6 -alpha_q 100"
  fi
}

if [ "${VELOMIR_BENCH_CALLGRIND:-0}" = 1 ]; then
  div=${VELOMIR_BENCH_DIVISOR:-3}
  pics="$work/pics-div$div"; cg="$work/callgrind"
  mkdir -p "$pics" "$cg" "$work/out"
  for p in photo alpha screen; do
    [ -s "$pics/$p.png" ] || { "$bin/velomir_make_pictures" "$pics" "$div"; break; }
  done
  # Runs a command under callgrind; the profile goes to $cg/$1.out.
  profile() {
    name=$1; shift
    valgrind --tool=callgrind --log-file="$cg/$name.log" --callgrind-out-file="$cg/$name.out" "$@" \
      >/dev/null || { cat "$cg/$name.log" >&2; return 1; }
  }
  # Prints the instructions of profile $1: all, and those in libwebp's own
  # code (the encoder, without the C library calls it makes).
  counts() {
    total=$(awk '/^totals:/ { print $2 }' "$cg/$1.out")
    callgrind_annotate --threshold=100 "$cg/$1.out" 2>/dev/null | awk -v t="$total" '
      /file:function/ { body = 1; next }
      body && /\/libwebp\.so/ { n = $1; gsub(",", "", n); enc += n }
      END { printf "%.0f %.0f\n", t, enc }'
  }
  echo "Instructions of one file's conversion under valgrind's callgrind, which runs threads"
  echo "one at a time: the total work of all threads, not wall time. Picture sides / $div."
  echo "Difference: velomir - cwebp -mt, in millions; of it in libwebp: the part in libwebp's own code."
  echo
  echo "| picture | size | mode | velomir instructions | cwebp -mt instructions | ratio | difference (M) | of it in libwebp (M) | same bytes |"
  echo "|---|---|---|---:|---:|---:|---:|---:|---|"
  for p in photo alpha screen; do
    src="$pics/$p.png"
    size=$(od -An -tu1 -j16 -N8 "$src" | awk '{ printf "%d × %d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    for mode in lossy lossless; do
      # shellcheck disable=SC2046  # the settings are separate words
      set -- $(cwebp_settings "$mode")
      # The two counts do not depend on each other or on the load: run both at once.
      profile "$p.$mode.velomir" "$bin/velomir_bench_convert" "$mode" "$src" "$work/out/$p.$mode.cg-velomir.webp" &
      ours=$!
      profile "$p.$mode.cwebp" cwebp -quiet -mt "$@" "$src" -o "$work/out/$p.$mode.cg-cwebp.webp" &
      theirs=$!
      wait "$ours" || exit 1
      wait "$theirs" || exit 1
      same=no
      cmp -s "$work/out/$p.$mode.cg-velomir.webp" "$work/out/$p.$mode.cg-cwebp.webp" && same=yes
      # shellcheck disable=SC2046  # two numbers each
      set -- $(counts "$p.$mode.velomir") $(counts "$p.$mode.cwebp")
      awk -v p="$p" -v z="$size" -v m="$mode" -v o="$1" -v oe="$2" -v t="$3" -v te="$4" -v s="$same" \
        'BEGIN { printf "| %s | %s | %s | %.0f | %.0f | %.4f | %.1f | %.1f | %s |\n",
                 p, z, m, o, t, o / t, (o - t) / 1e6, (oe - te) / 1e6, s }'
    done
  done
  echo
  echo "Profiles: $cg/<picture>.<mode>.{velomir,cwebp}.out (callgrind_annotate)."
  exit 0
fi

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

median() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { awk -v c="$2" '{ print $c }' "$1" | sort -n | tail -n 1; }

echo "Conversion of one file (read, decode, encode, write), median of $runs runs."
echo "cwebp -mt has the program's settings exactly (thread_level 1); cwebp 1t is the same without -mt."
echo
echo "| picture | mode | velomir ms | cwebp -mt ms | ratio | cwebp 1t ms | ratio 1t | velomir CPU ms | cwebp -mt CPU ms | velomir peak MB | cwebp -mt peak MB | memory ratio | same bytes |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for p in photo alpha screen; do
  src="$work/pics/$p.png"
  for mode in lossy lossless; do
    # shellcheck disable=SC2046  # the settings are separate words
    set -- $(cwebp_settings "$mode")
    ours="$work/ours.txt"; mt="$work/mt.txt"; one="$work/one.txt"
    : >"$ours"; : >"$mt"; : >"$one"
    i=0
    while [ $i -lt "$runs" ]; do
      measure "$ours" "$bin/velomir_bench_convert" "$mode" "$src" "$work/out/$p.$mode.velomir.webp"
      measure "$mt" cwebp -quiet -mt "$@" "$src" -o "$work/out/$p.$mode.cwebp.webp"
      measure "$one" cwebp -quiet "$@" "$src" -o "$work/out/$p.$mode.cwebp1.webp"
      i=$((i + 1))
    done
    same=no
    cmp -s "$work/out/$p.$mode.velomir.webp" "$work/out/$p.$mode.cwebp.webp" && same=yes
    awk -v p="$p" -v m="$mode" -v s="$same" \
      -v ow="$(median "$ours" 1)" -v mw="$(median "$mt" 1)" -v sw="$(median "$one" 1)" \
      -v oc="$(median "$ours" 2)" -v mc="$(median "$mt" 2)" \
      -v om="$(maximum "$ours" 3)" -v mm="$(maximum "$mt" 3)" \
      'BEGIN { printf "| %s | %s | %d | %d | %.3f | %d | %.3f | %d | %d | %.1f | %.1f | %.3f | %s |\n",
               p, m, ow, mw, ow / mw, sw, ow / sw, oc, mc, om / 1024, mm / 1024, om / mm, s }'
  done
done

echo
echo "GUI thread during a batch of the three pictures (10 ms after-timer; lateness = actual - asked):"
for mode in lossy lossless; do
  echo
  echo "$mode:"
  "$root/tests/xvfb_run.sh" "$bin/velomir_bench_gui" "$mode" \
    "$work/pics/photo.png" "$work/pics/alpha.png" "$work/pics/screen.png" | sed 's/^/    /'
done
