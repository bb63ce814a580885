#!/usr/bin/env bash
# The main job: builds the library and saves a first document.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${DEZ_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target first_table >/dev/null
mkdir -p out
"$build/examples/first_table" out/first_table.xml
