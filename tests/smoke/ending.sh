# Sourced by the smoke runs. wait_end PID WHAT: waits up to 5 s for the game
# to end, and past that kills it, says WHAT and sets failed; the game's exit
# status is then in rc.
wait_end() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt 50 ]; then kill -KILL "$1"; echo "$2"; failed=1; break; fi
    sleep 0.1
  done
  wait "$1"
  rc=$?
}
