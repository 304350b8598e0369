#!/bin/sh
# Installs the Debian packages that building and running the program need;
# with --test, also those that its tests need.  Does nothing when every one
# of them is present already.
# Usage: scripts/setup.sh [--test]
set -eu
. "$(dirname "$0")/packages.sh"
case "${1:-}" in
  "") packages=$RUN_PACKAGES ;;
  --test) packages="$RUN_PACKAGES $TEST_PACKAGES" ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
install_packages $packages
if [ "${1:-}" = --test ] && ! locale -a 2>/dev/null | grep -qi '^tr_TR.utf8$'; then
  # Locales with a decimal comma, for the tests that check numbers never take one.
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/;s/^# *\(tr_TR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
