#!/bin/sh
# Installs the Debian packages that building, running and testing need.
# Does nothing when every one of them is present already.
set -eu
. "$(dirname "$0")/packages.sh"
PACKAGES="
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  tcl8.6 tk8.6 tcl8.6-dev tk8.6-dev tkdnd libx11-dev libxtst-dev
  libspng-dev libwebp-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev
  googletest libgtest-dev webp
  xvfb xauth x11-utils x11-apps imagemagick
  fonts-dejavu-core fonts-symbola
  mingw-w64 locales
"
# shellcheck disable=SC2086
missing=$(missing_packages $PACKAGES)
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
# Locales with a decimal comma, for the tests that check numbers never take one.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR.utf8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/;s/^# *\(tr_TR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
