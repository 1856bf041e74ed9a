#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test VELUNK.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ccache clang-format-14
  juce-modules-source
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  xdotool imagemagick
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcb1-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
  libxrandr-dev libxrender-dev libglu1-mesa-dev mesa-common-dev libcurl4-openssl-dev
  lilv-utils liblilv-dev jalv jackd2
  libasound2-plugins python3 procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
