#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# Usage: scripts/ensure-deps.sh [extra package ...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libjpeg62-turbo-dev nlohmann-json3-dev qt6-base-dev
          libsndfile1-dev libsoxr-dev fonts-dejavu-core
          python3-sgp4 python3-pyproj sox libsox-fmt-mp3 "$@")  # sox: the hostile-recording tests write MP3 with it

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q >&2 || true
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
