# shellcheck shell=sh disable=SC2034
# Sourced by the set-up scripts: the Debian packages the program needs, how
# to run as root, and how to install what is missing.

# Building and running the program: the tool chain, Tcl/Tk with tkdnd, the
# picture libraries, and fonts that cover every letter and symbol the window
# shows (DejaVu for the text; Symbola for 📁, 📅 and the other symbols;
# Droid Sans Fallback for the fullwidth "＋" of the first button).
RUN_PACKAGES="
  build-essential cmake ninja-build pkg-config
  tcl8.6 tk8.6 tcl8.6-dev tk8.6-dev tcl-dev tk-dev tkdnd libx11-dev
  libspng-dev libwebp-dev zlib1g-dev libjpeg62-turbo-dev
  fonts-dejavu-core fonts-symbola fonts-droid-fallback
"

# What the tests add: clang for the fuzzers and sanitizers, GoogleTest, the
# oracles (libpng, cwebp and webpmux), a private X display with XTEST for
# pressing the mouse, the tools the GUI tests and screenshots use, the
# Windows cross tool chain, and locales.
TEST_PACKAGES="
  clang libclang-rt-14-dev libpng-dev googletest libgtest-dev webp
  xvfb xauth libxtst-dev x11-utils x11-apps imagemagick
  mingw-w64 locales
"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Prints the packages among the arguments that are not installed, each
# after a blank.
missing_packages() {
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf ' %s' "$p"
    fi
  done
}

# Installs the packages among the arguments that are not installed yet;
# does nothing (and asks no archive) when all of them are.
install_packages() {
  missing=$(missing_packages "$@")
  if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
  fi
}
