#!/usr/bin/env bash
# Builds the libraries and the command-line tools with clang++, every warning
# of -Wall -Wextra -Wpedantic an error, so that the sources stay free of
# warnings with both compilers. Nothing is run; tests, examples and
# benchmarks are left out to keep it quick.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang
build=${DEZ_CLANG_BUILD_DIR:-build-clang-check}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
    -DDEZ_BUILD_TESTS=OFF -DDEZ_BUILD_EXAMPLES=OFF -DDEZ_BUILD_BENCH=OFF -DDEZ_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "clang++ -Werror: the libraries and tools build without a warning"
