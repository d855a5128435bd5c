#!/bin/sh
# run_smoke.sh GAME MAKE_SAMPLE_DATA: starts the real game with SDL's dummy
# drivers on a sample data set of its own, and asks it to end with SIGTERM
# and with SIGINT: once it runs its main loop, and as soon as its lock is
# written, while it may still be starting. Each must end it with status 0.
# Before them, without a runtime folder, a second copy finds the first by
# the lock in TMPDIR, says so and ends with 0.
#
# The game is started as a script starts a command in the background, with
# SIGINT and SIGQUIT ignored: the game takes SIGINT over before it writes
# its lock, so a copy whose lock names it must end on it. Every wait is
# for a sign of the game's (its lock, its debug line that the main loop
# runs, its end), within a limit it meets with room (ending.sh), and reads
# only what this run's copy gave: each run's debug lines go to a file of
# their own, made empty before the start, and its lock is removed before
# the start and must name it.
#
# SMOKE_START_DELAY (seconds, unset by default) starts each run's game that
# long after its shell forked, as a busy machine may: a wait that read a
# sign before this run's game gave it would signal the shell, not the game.
exe="$1"
. "$(dirname "$0")/ending.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Every lock of these runs lies in the run's own folder, and its saves in
# its data folder.
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work"
mkdir "$XDG_RUNTIME_DIR"
"$2" "$work/data" >/dev/null || { echo "the sample data set cannot be made"; exit 1; }
failed=0

# start LOG COMMAND...: starts the command in the background, its standard
# error into LOG, made empty first; its pid is then in pid.
start() {
  log="$1"
  shift
  : >"$log"
  if [ -n "${SMOKE_START_DELAY:-}" ]; then
    (sleep "$SMOKE_START_DELAY"; exec "$@" 2>"$log") &
  else
    "$@" 2>"$log" &
  fi
  pid=$!
}

start "$work/first.err" env -u XDG_RUNTIME_DIR "$exe" --data "$work/data"
if wait_sign "$pid" "$work/morvane-$(id -u).lock" "^$pid\$" "no runtime folder: the lock in TMPDIR"; then
  timeout $limit env -u XDG_RUNTIME_DIR "$exe" --data "$work/data" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 0 ] || { echo "second copy: exit status $rc, expected 0"; failed=1; }
  grep -q "the game is already running" "$work/err" || { echo "second copy did not find the first:"; cat "$work/err"; failed=1; }
  kill -TERM "$pid"
  wait_end "$pid" "the first copy did not end within $limit s"
fi

# run SIGNAL MOMENT: starts the game and sends it SIGNAL once its debug
# line (MORVANE_DEBUG on) says the main loop runs, or once its lock names
# it; the game must end with 0.
run() {
  rm -f "$XDG_RUNTIME_DIR/morvane.lock"
  start "$work/debug-$1-$2" env MORVANE_DEBUG=1 "$exe" --data "$work/data"
  if [ "$2" = loop ]; then
    wait_sign "$pid" "$work/debug-$1-$2" "the main loop runs" "SIG$1 in the main loop" || return
  else
    wait_sign "$pid" "$XDG_RUNTIME_DIR/morvane.lock" "^$pid\$" "SIG$1 once the lock is written" || return
  fi
  kill -"$1" "$pid"
  wait_end "$pid" "SIG$1 ($2): the game did not end within $limit s"
  [ "$rc" -eq 0 ] || { echo "SIG$1 ($2): exit status $rc, expected 0"; failed=1; }
}
for sig in TERM INT; do
  run "$sig" loop
  run "$sig" lock
done
[ "$failed" -eq 0 ] && echo "smoke runs ended cleanly on SIGTERM and SIGINT, and a second copy found the first"
exit "$failed"
