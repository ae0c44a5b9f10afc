#!/usr/bin/env bash
# Checks for the Debian packages the build needs; installs the missing ones when run as root.
set -euo pipefail
# --windows adds the cross compiler and Wine for the Windows module and its tests.
need=(cmake ninja-build g++ g++-multilib googletest libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev
      libpng-dev:i386 zlib1g-dev:i386 nlohmann-json3-dev)
if [ "${1:-}" = "--windows" ]; then
  need+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 xvfb xauth python3)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them (as root: scripts/install-deps.sh), then run make again." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
