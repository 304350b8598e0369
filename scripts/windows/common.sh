# common.sh -- the folders that scripts/windows/build.sh and test.sh share;
# sourced by both after they have set $root to the repository's root.
#
#   $VELOMIR_WIN_CACHE (default /var/cache/velomir-win): everything built,
#     outside the source tree; the libraries are shared by every checkout,
#     the program's build folder is one per checkout (build/app-<hash>)
#   $VELOMIR_WIN_OUT (default $VELOMIR_WIN_CACHE/velomir-win-x64): the
#     folder a user copies to a Windows machine
#   $VELOMIR_JOBS (default: the number of processors): parallel jobs
cache=${VELOMIR_WIN_CACHE:-/var/cache/velomir-win}
out=${VELOMIR_WIN_OUT:-$cache/velomir-win-x64}
work=$cache/build
app=$work/app-$(printf '%s' "$root" | md5sum | cut -c1-8)
jobs=${VELOMIR_JOBS:-$(nproc)}
