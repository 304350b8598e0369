#!/bin/sh
# Sets up what building and running need, builds the program (without its
# tests) and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DVELOMIR_BUILD_TESTS=OFF
exec "${VELOMIR_BUILD_DIR:-$root/build}/bin/velomir_gui"
