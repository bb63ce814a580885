#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on) and runs them all but those of big inputs (CTest label
# "large"), then builds with ThreadSanitizer and runs every test of a program
# that starts threads (CTest label "threads"). Any sanitizer report fails the
# script. Extra arguments go to both cmake configurations. The Python package is
# left out: Debian's interpreter cannot load an instrumented module.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
asan=${DEZ_ASAN_BUILD_DIR:-build-asan}
tsan=${DEZ_TSAN_BUILD_DIR:-build-tsan}
jobs=$(nproc)

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZ_SANITIZE=address,undefined \
    -DDEZ_BUILD_BENCH=OFF -DDEZ_BUILD_PYTHON=OFF "$@" >/dev/null
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs" -LE large

echo "== ThreadSanitizer: every test of a program that starts threads"
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZ_SANITIZE=thread \
    -DDEZ_BUILD_BENCH=OFF -DDEZ_BUILD_PYTHON=OFF -DDEZ_BUILD_EXAMPLES=OFF -DDEZ_BUILD_TOOLS=OFF "$@" >/dev/null
cmake --build "$tsan" -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -L threads --no-tests=error
