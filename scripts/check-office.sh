#!/usr/bin/env bash
# Opens the workbooks that `dez to-xlsx` makes of the test documents in
# LibreOffice (headless), saves every sheet back as CSV and compares every
# text with the document's. Not part of CI: LibreOffice is a large package.
#   scripts/check-office.sh [BUILD_DIR]
# Needs Debian's libreoffice-calc-nogui (apt-get install libreoffice-calc-nogui)
# and a build with libxlsxwriter (scripts/test.sh makes one in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${DEZ_BUILD_DIR:-build}}

if ! command -v soffice >/dev/null; then
    echo "check-office: soffice not found; install it with: apt-get install libreoffice-calc-nogui" >&2
    exit 1
fi
cmake -S . -B "$build" >/dev/null
examples=(every_style_group tables_and_merges first_table shared_styles code_pages)
cmake --build "$build" -j 2 --target dez_command xlsx_fixtures "${examples[@]}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=()
for example in "${examples[@]}"; do programs+=("$PWD/$build/examples/$example"); done
/usr/bin/python3 tests/xlsx/check_office.py --dez "$build/tools/dez" \
    --fixtures "$build/tools/xlsx-tests/xlsx_fixtures" --work "$work/office" --examples "${programs[@]}"
