#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
set -euo pipefail
. "$(dirname "$0")/apt-wait.sh"

PACKAGES=(
  cmake g++ pkg-config
  libgtest-dev libbenchmark-dev
  libbullet-dev nlohmann-json3-dev libcli11-dev
  libsdl2-dev libepoxy-dev libimgui-dev libstb-dev
  fonts-wqy-microhei
  xvfb xauth libgl1-mesa-dri
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt_get $SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt_get $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
