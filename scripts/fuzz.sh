#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer): the API's and the reader's. For each it replays
# the kept corpus, then fuzzes for FUZZ_SECONDS (default 60). Fails on any
# crash, sanitizer report, failed check or (reader) input that takes more
# than a second; the input that caused it is left in <build>/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
build=${DEZ_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDEZ_BUILD_FUZZ=ON -DDEZ_SANITIZE=address,undefined \
    -DDEZ_BUILD_TOOLS=OFF -DDEZ_BUILD_EXAMPLES=OFF -DDEZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target dez_fuzz dez_read_fuzz

fuzzer=$build/tests/fuzz/dez_fuzz
artifacts=$build/artifacts
work=$build/fuzz-corpus
mkdir -p "$artifacts" "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Saves go to a scratch directory, in memory when /dev/shm is there (fsync
# on a disk would dominate); it goes when the script ends, however it ends.
base=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/dez-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

echo "replaying tests/fuzz/corpus"
"$fuzzer" -artifact_prefix="$artifacts/" tests/fuzz/corpus/* 2>"$build/replay.log" \
    || { cat "$build/replay.log"; echo "fuzz: a corpus input fails" >&2; exit 1; }

echo "fuzzing for $seconds s"
if ! "$fuzzer" -max_total_time="$seconds" -max_len=2048 -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" tests/fuzz/corpus 2>"$build/fuzz.log"; then
    tail -n 60 "$build/fuzz.log"
    echo "fuzz: failure; the input is in $artifacts" >&2
    exit 1
fi
grep -E "stat::number_of_executed_units|stat::peak_rss_mb|^Done" "$build/fuzz.log" || true

# The reader: arbitrary bytes and mutations of saved documents.
reader=$build/tests/fuzz/dez_read_fuzz
read_work=$build/read-fuzz-corpus
mkdir -p "$read_work"
echo "replaying tests/fuzz/read_corpus"
"$reader" -artifact_prefix="$artifacts/" tests/fuzz/read_corpus/* 2>"$build/read-replay.log" \
    || { cat "$build/read-replay.log"; echo "fuzz: a reader corpus input fails" >&2; exit 1; }

echo "fuzzing the reader for $seconds s"
if ! "$reader" -max_total_time="$seconds" -max_len=8192 -timeout=1 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$read_work" tests/fuzz/read_corpus 2>"$build/read-fuzz.log"; then
    tail -n 60 "$build/read-fuzz.log"
    echo "fuzz: reader failure; the input is in $artifacts" >&2
    exit 1
fi
grep -E "stat::number_of_executed_units|stat::peak_rss_mb|^Done" "$build/read-fuzz.log" || true
