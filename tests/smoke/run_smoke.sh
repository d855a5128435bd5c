#!/bin/sh
# Starts the real game with SDL's dummy drivers, lets it run, asks it to
# close with SIGTERM and expects a clean exit with code 0.
exe="$1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$(mktemp -d)"
"$exe" &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"; echo "game ended early with $?"; exit 1
fi
kill -TERM "$pid"
i=0
while kill -0 "$pid" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then kill -KILL "$pid"; echo "game did not close"; exit 1; fi
  sleep 0.1
done
wait "$pid"
rc=$?
rm -rf "$XDG_RUNTIME_DIR"
[ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
echo "smoke run ended cleanly"
