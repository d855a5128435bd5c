# Sourced by the smoke runs. Their waits are limits, never pauses: each
# ends as soon as the game gives its sign or ends, and only a game that
# hangs meets its limit, which a loaded machine under the sanitizers meets
# with room.
limit=120

# wait_sign PID FILE PATTERN WHAT: waits until FILE holds a line that
# matches PATTERN. True then; false, saying so and setting failed, when the
# game ended first (its exit status then in rc) or, killed, past the limit.
wait_sign() {
  i=0
  while ! grep -q "$3" "$2" 2>/dev/null; do
    if ! kill -0 "$1" 2>/dev/null; then
      # The sign may have come just before the end.
      grep -q "$3" "$2" 2>/dev/null && return 0
      wait "$1"
      rc=$?
      echo "$4: the game ended (status $rc) before it"; failed=1
      return 1
    fi
    i=$((i + 1))
    if [ "$i" -gt $((limit * 10)) ]; then
      kill -KILL "$1"; wait "$1"; echo "$4: not within $limit s"; failed=1
      return 1
    fi
    sleep 0.1
  done
}

# wait_end PID WHAT: waits for the game to end, and past the limit kills
# it, says WHAT and sets failed; the game's exit status is then in rc.
wait_end() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt $((limit * 10)) ]; then kill -KILL "$1"; echo "$2"; failed=1; break; fi
    sleep 0.1
  done
  wait "$1"
  rc=$?
}
