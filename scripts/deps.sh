#!/usr/bin/env bash
# Installs what building and testing need on Debian (run as root).
#   scripts/deps.sh             the Linux build and its tests
#   scripts/deps.sh --windows   also the Windows cross build and Wine
set -euo pipefail
# zlib: the program inflates the ZIP members -d reads.
packages=(cmake g++ make zlib1g-dev libgtest-dev attr bc time zip unzip arj unar arc nomarch strace procps samba smbclient)
# The manual page's checks and the Debian package (dpkg-shlibdeps, file,
# lintian).
packages+=(groff-base man-db mandoc dpkg-dev file lintian)
# clang and its runtimes: the Clang build, and libFuzzer with the
# sanitizers for the fuzz targets.
packages+=(clang libclang-rt-14-dev clang-format)
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 googletest)
fi
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
