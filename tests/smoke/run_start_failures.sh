#!/bin/sh
# The real game's exit status at start-up: a data folder without the
# game's files, and no display at all, each end it at once with one line on
# the standard error and a failure status; SIGTERM and SIGINT end the error
# box that holds a game which cannot start, with the same status.
exe="$1"
. "$(dirname "$0")/ending.sh"
work="$(mktemp -d)"
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# The game's lock lies in a folder of the run's own, with or without a
# runtime folder, so that no copy tested here meets one the user plays.
export XDG_RUNTIME_DIR="$work" TMPDIR="$work" SDL_AUDIODRIVER=dummy
mkdir "$work/empty"
failed=0

# expect NAME PATTERN COMMAND...: the command must end within the limit
# with a non-zero status, its standard error holding PATTERN and nothing else.
expect() {
  name="$1" pattern="$2"
  shift 2
  timeout $limit "$@" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "$name: exit status $rc, expected a failure"; failed=1
  elif ! grep -q "$pattern" "$work/err" || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    echo "$name: the standard error is not the one line \"$pattern...\":"; cat "$work/err"; failed=1
  fi
}

expect "empty data folder" "Morvane: The game's file \"UK_Brenvik.bar\" cannot be opened" \
  env SDL_VIDEODRIVER=dummy "$exe" --data "$work/empty"
expect "no display" "Morvane: no window can be shown: " \
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$exe" --data "$work/empty"
# As in a container where one is root: the video layer's probing adds no
# line of its own.
expect "no display and no XDG_RUNTIME_DIR" "Morvane: no window can be shown: " \
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$exe" --data "$work/empty"

# The error box needs a display that shows it: Xvfb's, on a free number.
# One game for each signal, side by side, each on a display of its own (a
# game whose window loses the focus to the other's box pauses) and with its
# own lock and data folder: SIGTERM and SIGINT must end it with status 1
# once the box is under way, its line written and the process that shows
# it started. SDL's X11 video leaves its D-Bus connection
# unfreed: the leak checker is off here, the test programs look for the
# game's own leaks.
if command -v Xvfb >/dev/null 2>&1; then
  for sig in TERM INT; do
    mkdir "$work/$sig" "$work/$sig/empty"
    Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/$sig/display" >/dev/null 2>&1 &
    xvfb="$xvfb $!"
  done
  for sig in TERM INT; do
    i=0
    while [ ! -s "$work/$sig/display" ] && [ "$i" -lt $((limit * 10)) ]; do i=$((i + 1)); sleep 0.1; done
    DISPLAY=":$(cat "$work/$sig/display")" SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR="$work/$sig" \
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      "$exe" --data "$work/$sig/empty" >/dev/null 2>"$work/$sig/err" &
    echo $! >"$work/$sig/pid"
  done
  # Each line goes out as its box opens, which a process of its own shows.
  for sig in TERM INT; do
    pid="$(cat "$work/$sig/pid")"
    wait_sign "$pid" "$work/$sig/err" "cannot be opened" "SIG$sig: the error box's line" || continue
    i=0
    while ! grep -qs "^PPid:[[:space:]]*$pid\$" /proc/[0-9]*/status && kill -0 "$pid" 2>/dev/null &&
      [ "$i" -lt $((limit * 10)) ]; do i=$((i + 1)); sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      kill -"$sig" "$pid"
    else
      echo "SIG$sig: the game ended before the signal, its box not shown:"; cat "$work/$sig/err"; failed=1
    fi
  done
  for sig in TERM INT; do
    wait_end "$(cat "$work/$sig/pid")" "SIG$sig: the error box held the game past $limit s"
    [ "$rc" -eq 1 ] || { echo "SIG$sig while the error box shows: exit status $rc, expected 1"; failed=1; }
  done
else
  echo "the error box's signals not tried: no Xvfb to show it"
fi

[ "$failed" -eq 0 ] && echo "start-up failures end the game with a failure status"
exit "$failed"
