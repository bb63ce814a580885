#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it installs them; otherwise it prints the command to run.
set -euo pipefail

packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libxml2-dev libxml2-utils
          libcsv-dev libcli11-dev)
# dez to-xlsx writes workbooks with libxlsxwriter; its tests read them back with openpyxl.
packages+=(libxlsxwriter-dev python3-openpyxl)
# csv2dez reads gzip input with zlib; the safe-save tests set access control lists.
packages+=(zlib1g-dev acl)
# The dez command's pages are tested in headless Chromium, driven by selenium from
# /usr/bin/python3; python3-selenium only recommends the driver, so it is named here.
packages+=(chromium chromium-driver python3-selenium fonts-dejavu-core)
# scripts/make-text-width-table.py reads the page font's advance widths with fontTools.
packages+=(python3-fonttools)
# The Python package: pybind11 and the interpreter's headers, pytest, pandas, venv and
# setuptools for the pip build, mypy for checking the stubs.
packages+=(pybind11-dev python3-pybind11 python3-dev python3-pytest python3-pandas python3-venv
          python3-setuptools python3-mypy)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "missing packages; run: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
