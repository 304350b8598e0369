#!/bin/sh
# Sets up, builds and starts the program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${VELOMIR_BUILD_DIR:-$root/build}/bin/velomir_gui"
