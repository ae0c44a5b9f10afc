#!/usr/bin/env bash
# The main job: load the module through the command-line host and let it answer the host's commands.
set -euo pipefail
build=${1:-build}
out=${DEMO_OUT:-out/demo}
fxhost="$build/fxhost"
mkdir -p "$out"
export FX_SETTINGS_FILE=${FX_SETTINGS_FILE:-$PWD/$out/settings.ini}
echo "== fxhost about";  "$fxhost" about
echo "== fxhost info";   "$fxhost" info
if "$fxhost" render --help >/dev/null 2>&1 && "$fxhost" sample --help >/dev/null 2>&1; then
  "$fxhost" sample --output "$out/sample.png"
  "$fxhost" render --input "$out/sample.png" --output "$out/default.png"
  echo "$out/default.png"
fi
