#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing;
# packages named as arguments are installed too (when missing).
set -euo pipefail
packages=(cmake ninja-build g++ make pkg-config ccache googletest libgtest-dev
          libtinyxml-dev xxd bsdextrautils srecord libzip-dev cc65 midicsv sox "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
