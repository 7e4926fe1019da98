#!/usr/bin/env bash
# Installs what building and testing need on Debian (run as root).
set -euo pipefail
packages=(cmake g++ make libgtest-dev attr bc zip unzip arj unar arc nomarch)
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
