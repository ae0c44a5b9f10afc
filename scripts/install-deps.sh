#!/usr/bin/env bash
# Checks for the Debian packages a make target needs; installs the missing ones when run as root.
#   scripts/install-deps.sh [--test] [--m32] [--bench] [--peers] [--windows] [--fuzz] [--all]
# With no flag: what the module and fxhost need to build (make, make demo).
set -euo pipefail
base=(cmake ninja-build g++ libpng-dev zlib1g-dev nlohmann-json3-dev)
need=("${base[@]}")
for flag in "$@"; do
  case "$flag" in
    --test)    need+=(googletest libgtest-dev parallel) ;;
    --m32)     need+=(googletest libgtest-dev g++-multilib libpng-dev:i386 zlib1g-dev:i386) ;;
    --bench)   need+=(libbenchmark-dev python3) ;;
    --peers)   need+=(pkg-config imagemagick libvips-tools libvips-dev python3-numpy python3-pil python3-scipy) ;;
    --windows) need+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev
                      wine wine32:i386 xvfb xauth python3) ;;
    --fuzz)    need+=(clang) ;;
    --all)     exec "$0" --test --m32 --bench --windows --fuzz ;;
    *) echo "install-deps: unknown flag $flag" >&2; exit 2 ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${need[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them (as root: scripts/install-deps.sh $*), then run make again." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
