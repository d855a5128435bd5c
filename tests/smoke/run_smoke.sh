#!/bin/sh
# Starts the real game with SDL's dummy drivers, lets it run, and asks it to
# end with SIGTERM, then in a second run with SIGINT: each must end it
# within 5 s (well under one in a plain build) with status 0.
exe="$1"
. "$(dirname "$0")/ending.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$(mktemp -d)"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
failed=0
for sig in TERM INT; do
  "$exe" &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "SIG$sig: game ended early with $?"; failed=1; continue
  fi
  kill -"$sig" "$pid"
  wait_end "$pid" "SIG$sig: game did not end within 5 s"
  [ "$rc" -eq 0 ] || { echo "SIG$sig: exit status $rc"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "smoke runs ended cleanly on SIGTERM and SIGINT"
exit "$failed"
