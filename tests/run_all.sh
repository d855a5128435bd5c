#!/bin/sh
# Builds the game twice (plain, then with AddressSanitizer and
# UndefinedBehaviourSanitizer), warnings as errors, and runs every test.
set -e
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
for variant in plain sanitize; do
  dir="build-ci-$variant"
  flags="-DMORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"
  [ "$variant" = sanitize ] && flags="$flags -DMORVANE_SANITIZE=ON"
  cmake -S . -B "$dir" $flags
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
