# shellcheck shell=sh disable=SC2034
# Sourced by the set-up scripts: how to run as root, and which Debian
# packages of a list are not installed yet.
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
