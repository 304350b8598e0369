#!/bin/sh
# Sets up, builds and runs every test: the normal build, then the same tests
# under AddressSanitizer+UBSan and the threading tests under ThreadSanitizer,
# then the fuzzers for a bounded time (scripts/fuzz.sh), then the Windows
# resource and compile check, the Windows build (scripts/windows/build.sh)
# and its tests under Wine (scripts/windows/test.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh" --test

run_suite() {  # build dir, cmake args..., then ctest args after "--"
  dir=$1; shift
  cargs=""
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cargs="$cargs $1"; shift; done
  [ $# -gt 0 ] && shift
  # shellcheck disable=SC2086
  VELOMIR_BUILD_DIR=$dir "$root/scripts/build.sh" $cargs
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error --timeout 300 "$@"
}

build=${VELOMIR_BUILD_DIR:-$root/build}
echo "== tests"
run_suite "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOMIR_BUILD_TESTS=ON

if [ "${VELOMIR_QUICK:-0}" != "1" ]; then
  echo "== tests under AddressSanitizer and UBSan"
  ASAN_OPTIONS=detect_leaks=0 run_suite "$build-asan" -DVELOMIR_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
  echo "== threading tests under ThreadSanitizer"
  TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
    run_suite "$build-tsan" -DVELOMIR_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug -- -L thread
  echo "== start-up and drop tests of the build without the drop layer"
  run_suite "$build-nodnd" -DVELOMIR_WITH_DND=OFF -- -R "Startup|DropLayer|Drop|MainWindow"
  echo "== fuzzing"
  VELOMIR_FUZZ_BUILD_DIR="$build-fuzz" "$root/scripts/fuzz.sh"
  echo "== Windows build and Wine tests"
  "$root/scripts/check_windows.sh"
  "$root/scripts/windows/build.sh"
  VELOMIR_LINUX_BUILD_DIR=$build "$root/scripts/windows/test.sh"
fi
