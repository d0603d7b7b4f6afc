#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libgtest-dev
  mingw-w64 wine wine64 xvfb xauth fonts-ipafont-gothic
  mscompress clang-14 libclang-rt-14-dev imagemagick liblnk-utils python3
  openssl osslsigncode python3-yaml unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
