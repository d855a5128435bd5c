#!/bin/sh
# Builds the game twice (plain as a Release build, the README's build type,
# then with AddressSanitizer and UndefinedBehaviourSanitizer), warnings as
# errors, and runs every test (in the sanitizer pass also the missions
# under random input, MORVANE_RANDOM_FRAMES a mission); then builds the core tests with
# ThreadSanitizer and runs them, where the game thread and the sound worker
# meet. The sanitizer builds take light optimisation and line tables only
# (enough for the reports' stacks), and leave out the benchmarks, which no
# test runs: the plain build compiles them.
set -e
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
# A test program run here, as ctest's runs (tests/RunSuite.cmake), fails
# when it ends before its last test: GoogleTest leaves the file it is given
# in TEST_PREMATURE_EXIT_FILE behind then.
ran_to_end() {
  [ ! -e "$1" ] || { rm -f "$1"; echo "$2 ended before all its tests ran"; return 1; }
}
checked_flags="-O1 -g1 -DNDEBUG"
for variant in plain sanitize; do
  dir="build-ci-$variant"
  flags="-DMORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=Release"
  [ "$variant" = sanitize ] && flags="-DMORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF"
  cmake -S . -B "$dir" $flags -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags"
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  # The missions under random input, shorter than its own 20000 frames each.
  if [ "$variant" = sanitize ]; then
    (cd "$dir/tests" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      MORVANE_RANDOM_FRAMES="${MORVANE_RANDOM_FRAMES:-1500}" TEST_PREMATURE_EXIT_FILE="$PWD/random_playthrough.running" \
      ./random_playthrough && ran_to_end random_playthrough.running random_playthrough)
  fi
done

dir="build-ci-tsan"
cmake -S . -B "$dir" -DMORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags" \
  -DMORVANE_TSAN=ON -DMORVANE_BENCH=OFF
cmake --build "$dir" -j "$jobs" --target core_tests
# One shard of the core tests per job, side by side; any report fails it.
pids=""
shard=0
while [ "$shard" -lt "$jobs" ]; do
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" \
    TEST_PREMATURE_EXIT_FILE="$PWD/$dir/tsan-$shard.running" "$dir/tests/core_tests" >"$dir/tsan-$shard.log" 2>&1 &
  pids="$pids $!"
  shard=$((shard + 1))
done
failed=0
shard=0
for pid in $pids; do
  if ! wait "$pid" || ! ran_to_end "$dir/tsan-$shard.running" "core tests shard $shard"; then
    cat "$dir/tsan-$shard.log"
    failed=1
  fi
  shard=$((shard + 1))
done
[ "$failed" -eq 0 ] || { echo "core tests failed under ThreadSanitizer"; exit 1; }
echo "core tests clean under ThreadSanitizer"
