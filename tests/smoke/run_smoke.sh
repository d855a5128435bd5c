#!/bin/sh
# Starts the real game with SDL's dummy drivers, lets it run, and asks it to
# end with SIGTERM, then in a second run with SIGINT: each must end it
# within 5 s (well under one in a plain build) with status 0. Before them,
# without a runtime folder, a second copy finds the first by the lock in
# TMPDIR, says so and ends with 0.
exe="$1"
. "$(dirname "$0")/ending.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Every lock of these runs lies in the run's own folder.
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work"
mkdir "$XDG_RUNTIME_DIR"
failed=0

env -u XDG_RUNTIME_DIR "$exe" &
pid=$!
lock="$work/morvane-$(id -u).lock"
i=0
while [ ! -s "$lock" ] && [ "$i" -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
if [ ! -s "$lock" ]; then
  echo "no runtime folder: the lock is not in TMPDIR ($lock)"; failed=1
else
  timeout 20 env -u XDG_RUNTIME_DIR "$exe" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 0 ] || { echo "second copy: exit status $rc, expected 0"; failed=1; }
  grep -q "the game is already running" "$work/err" || { echo "second copy did not find the first:"; cat "$work/err"; failed=1; }
fi
kill -TERM "$pid" 2>/dev/null
wait_end "$pid" "the first copy did not end within 5 s"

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
[ "$failed" -eq 0 ] && echo "smoke runs ended cleanly on SIGTERM and SIGINT, and a second copy found the first"
exit "$failed"
