#!/bin/sh
# Runs a command on a private Xvfb display that this script starts and stops.
# Xvfb picks a free display itself (-displayfd), so runs in parallel never meet.
tmp=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 "${VELOMIR_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
  3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
if [ ! -s "$tmp/display" ]; then
  echo "xvfb_run: Xvfb did not start:" >&2; cat "$tmp/log" >&2
  kill $xvfb 2>/dev/null; rm -rf "$tmp"; exit 1
fi
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY
"$@"
rc=$?
# Xvfb now and then misses a single SIGTERM: ask again, then insist.
i=0
while kill -0 $xvfb 2>/dev/null && [ $i -lt 40 ]; do
  kill $xvfb 2>/dev/null
  sleep 0.05
  i=$((i + 1))
done
kill -9 $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
rm -rf "$tmp"
exit $rc
