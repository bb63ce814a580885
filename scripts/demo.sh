#!/usr/bin/env bash
# The main job: builds csv2dez and converts the bundled sample CSV files into
# one document, printing where it went.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${DEZ_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target csv2dez >/dev/null
mkdir -p out
"$build/tools/csv2dez" examples/data/*.csv -o out/sample.xml
echo "wrote $(pwd)/out/sample.xml"
