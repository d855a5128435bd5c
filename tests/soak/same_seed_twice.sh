#!/bin/sh
# Two copies of the random-input run with one seed, side by side: every stop
# must end in the same state in both (the run prints a digest of it for
# each stop), whatever else the machine is doing.
# Arguments: the random_playthrough program, the seed, the frames a stop.
program="$1" seed="$2" frames="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  MORVANE_RANDOM_SEED="$seed" MORVANE_RANDOM_FRAMES="$frames" TEST_PREMATURE_EXIT_FILE="$work/run$run.running" \
    "$program" --gtest_filter=RandomPlaythroughTest.EveryMissionTakesRandomInput >"$work/run$run.log" 2>&1 &
  eval "pid$run=$!"
done
failed=0
for run in 1 2; do
  eval "pid=\$pid$run"
  if ! wait "$pid" || [ -e "$work/run$run.running" ]; then
    echo "run $run of seed $seed failed:"
    cat "$work/run$run.log"
    failed=1
  fi
  grep " digest " "$work/run$run.log" >"$work/run$run.digests"
done
[ "$failed" -eq 0 ] || exit 1
stops="$(wc -l <"$work/run1.digests")"
if [ "$stops" -eq 0 ]; then
  echo "the run printed no digest:"
  cat "$work/run1.log"
  exit 1
fi
if ! cmp -s "$work/run1.digests" "$work/run2.digests"; then
  echo "two runs of seed $seed went apart:"
  diff "$work/run1.digests" "$work/run2.digests"
  exit 1
fi
echo "seed $seed: both runs ended their $stops stops in the same state"
