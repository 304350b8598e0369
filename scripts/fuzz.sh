#!/bin/sh
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for a
# bounded time; fails on any finding.
#
#   scripts/fuzz.sh [target...]        targets: png_reader paths (default both)
#
#   VELOMIR_FUZZ_SECONDS   time per target (default 90)
#   VELOMIR_FUZZ_BUILD_DIR build folder (default: the build folder + "-fuzz")
#   VELOMIR_FUZZ_JOBS      build jobs (default 4)
#
# The corpus grows in <build>/fuzz-work/<target>/corpus, seeded from
# tests/fuzz/corpus/<kind> (and PngSuite for the reader), so the tree stays
# clean.  A finding is written to <build>/fuzz-work/<target>/findings/ and,
# when small, printed in base64 so that it can be recovered from a CI log.
# Once the fault is fixed, copy the input to tests/fuzz/regressions/<kind>/:
# the replay tests run those in every build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOMIR_FUZZ_BUILD_DIR:-${VELOMIR_BUILD_DIR:-$root/build}-fuzz}
seconds=${VELOMIR_FUZZ_SECONDS:-90}
jobs=${VELOMIR_FUZZ_JOBS:-4}
targets=${*:-png_reader paths}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOMIR_FUZZ=ON -DVELOMIR_BUILD_TESTS=OFF >/dev/null
for t in $targets; do
  cmake --build "$build" -j "$jobs" --target "fuzz_$t" "fuzz_${t}_replay"
done

status=0
for t in $targets; do
  case $t in
    png_reader)
      kind=png
      seeds="$root/tests/fuzz/corpus/png $root/tests/fuzz/regressions/png $root/../shared/testdata/pngsuite"
      # One picture at the pixel limit takes 4 x 178,956,970 bytes; nothing
      # else may come near that.
      limits="-malloc_limit_mb=768 -rss_limit_mb=2560 -max_len=65536"
      ;;
    paths)
      kind=paths
      seeds="$root/tests/fuzz/corpus/paths $root/tests/fuzz/regressions/paths"
      limits="-malloc_limit_mb=256 -rss_limit_mb=2048 -max_len=4096"
      ;;
    *) echo "fuzz.sh: unknown target $t" >&2; exit 2 ;;
  esac
  work="$build/fuzz-work/$t"
  mkdir -p "$work/corpus" "$work/findings"
  echo "== fuzzing $t for ${seconds}s"
  log="$work/last.log"
  # shellcheck disable=SC2086
  if "$build/bin/fuzz_$t" "$work/corpus" $seeds -dict="$root/tests/fuzz/$kind.dict" \
      -max_total_time="$seconds" -timeout=20 $limits -print_final_stats=1 \
      -artifact_prefix="$work/findings/" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz $t: no finding; ${runs:-?} runs in ${seconds}s (${rate:-?}/s)"
  else
    status=1
    tail -n 60 "$log"
    echo "fuzz $t: FINDING; inputs in $work/findings/"
    for f in "$work/findings"/*; do
      [ -f "$f" ] || continue
      if [ "$(wc -c <"$f")" -le 65536 ]; then
        echo "-- $(basename "$f") (base64):"
        base64 "$f"
      fi
    done
    echo "Fix the fault, then keep the input in tests/fuzz/regressions/$kind/."
  fi
done
exit $status
