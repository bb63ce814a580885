#!/usr/bin/env bash
# The main job: builds csv2dez and dez, converts the bundled sample CSV files
# into one document and writes it as a page to look at, printing where both went. It builds in the same directory and
# configuration as scripts/test.sh, so running one after the other rebuilds
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${DEZ_BUILD_DIR:-build}
echo "configuring $build/ ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "building csv2dez and dez (the first build takes one to five minutes, depending on the machine and its load) ..."
started=$SECONDS
cmake --build "$build" -j "$(nproc)" --target csv2dez dez_command
echo "built in $((SECONDS - started)) s"
mkdir -p out
"$build/tools/csv2dez" examples/data/*.csv -o out/sample.xml
echo "wrote $(pwd)/out/sample.xml"
"$build/tools/dez" to-html out/sample.xml -o out/sample.html
echo "wrote $(pwd)/out/sample.html (open it in a browser: xdg-open out/sample.html, or file://$(pwd)/out/sample.html)"
