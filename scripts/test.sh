#!/usr/bin/env bash
# Builds everything and runs every test, in the directory and configuration
# scripts/demo.sh uses too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${DEZ_BUILD_DIR:-build}
echo "configuring $build/ ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
