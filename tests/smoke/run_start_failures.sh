#!/bin/sh
# The real game's exit status at start-up: a data folder without the
# game's files, and no display at all, each end it at once with a line on
# the standard error and a failure status.
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy
mkdir "$work/empty"
failed=0

# expect NAME PATTERN COMMAND...: the command must end within 20 s with a
# non-zero status, its standard error holding PATTERN.
expect() {
  name="$1" pattern="$2"
  shift 2
  timeout 20 "$@" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "$name: exit status $rc, expected a failure"; failed=1
  elif ! grep -q "$pattern" "$work/err"; then
    echo "$name: no line \"$pattern\" on the standard error:"; cat "$work/err"; failed=1
  fi
}

expect "empty data folder" "Morvane: The game's file \"UK_Brenvik.bar\" cannot be opened" \
  env SDL_VIDEODRIVER=dummy "$exe" --data "$work/empty"
expect "no display" "Morvane: no window can be shown: " \
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$exe" --data "$work/empty"

[ "$failed" -eq 0 ] && echo "start-up failures end the game with a failure status"
exit "$failed"
