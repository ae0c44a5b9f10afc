#!/usr/bin/env bash
# `make demo`: renders the built-in sample picture through the module with the defaults and with a few
# settings that show what the light does, and prints the paths of the PNGs.
#   scripts/demo.sh [BUILD]          full-size renders into out/demo (DEMO_OUT overrides)
#   scripts/demo.sh [BUILD] --docs   half-size renders into docs/images and docs/README-snippet.md
set -euo pipefail
build=${1:-build}
mode=${2:-}
fxhost="$build/fxhost"
if [[ ! -x "$fxhost" ]]; then
  echo "demo: $fxhost is missing; run 'make' first" >&2
  exit 1
fi

if [[ "$mode" == --docs ]]; then
  out=docs/images
  size=(--downsample 1/2)
  snippet=docs/README-snippet.md
else
  out=${DEMO_OUT:-out/demo}
  size=()
  snippet=
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The options the module stores go to a scratch file, not to the user's settings.
export FX_SETTINGS_FILE=${FX_SETTINGS_FILE:-$work/settings.ini}

# name | caption | fxhost render arguments (one per line after the first two fields, bash words)
renders=(
  'default|The defaults: a white band across the middle, added to the picture|'
  'edges|Edge lighting: the letters'\'' edges (from luma) catch the light|--set "Edges from=Luma" --set "Edge Intensity=300" --set "Edge Post Blur=6" --set "Intensity=20" --set "Ambient Light=50" --set "Direction=45" --set "Cone Width=300"'
  'gel|A gel layer: a blurred, amber-tinted copy of the sample colours the band|--layer "Gel/Matte Layer=GEL" --set "Gel/Matte=Gel" --set "Intensity=150" --set "Direction=60" --set "Cone Width=300"'
  'region|A region of interest: the light only inside an oval, with a soft edge|--set "Region of Interest=Inside Oval" --set "Region Top-Left=200,80" --set "Region Bot-Right=1080,640" --set "Region Blend=60" --set "Ambient Light=35" --set "Intensity=40" --set "Direction=45" --set "Cone Width=150"'
  'screen|Apply Mode Screen with a blue light|--set "Apply Mode=Screen" --set "Light Color=#40c0ff" --set "Direction=30" --set "Cone Width=250"'
  'multiply|Apply Mode Multiply: a warm light on a dim picture|--set "Apply Mode=Multiply" --set "Light Color=#ffd060" --set "Ambient Light=20" --set "Intensity=200" --set "Cone Width=300"'
  'overlay|Apply Mode Overlay with a pink light|--set "Apply Mode=Overlay" --set "Light Color=#ff4080" --set "Intensity=200" --set "Direction=135" --set "Cone Width=300"'
)

gel_args=(--output "$work/gel.png" --blur 24 --tint '#ff9a40')
"$fxhost" sample "${gel_args[@]}" >/dev/null
if [[ -z "$mode" ]]; then
  "$fxhost" sample --output "$out/sample.png" >/dev/null
  cp "$work/gel.png" "$out/gel_layer.png"
  echo "$out/sample.png"
  echo "$out/gel_layer.png"
fi

if [[ -n "$snippet" ]]; then
  {
    echo "## What it looks like"
    echo
    echo "\`make demo\` renders these (at full size) into \`out/demo\`. Each picture below is the built-in"
    echo "1280 x 720 sample picture (\`fxhost sample\`) rendered at half size; \`fxhost\` is \`build/fxhost\`"
    echo "after \`make\`. The gel layer is a copy of the sample made with"
    echo "\`fxhost sample --output gel.png --blur 24 --tint '#ff9a40'\`."
    echo
  } >"$snippet"
fi

for entry in "${renders[@]}"; do
  IFS='|' read -r name caption args <<<"$entry"
  eval "extra=($args)"
  for i in "${!extra[@]}"; do
    extra[$i]=${extra[$i]/=GEL/=$work/gel.png}
  done
  "$fxhost" render --quiet "${size[@]}" --output "$out/$name.png" "${extra[@]}" >/dev/null
  echo "$out/$name.png"
  if [[ -n "$snippet" ]]; then
    shown=${args//=GEL/=gel.png}
    {
      echo "**$caption**"
      echo
      echo "![$caption](docs/images/$name.png)"
      echo
      echo '```sh'
      echo "fxhost render ${size[*]} --output $name.png${shown:+ $shown}"
      echo '```'
      echo
    } >>"$snippet"
  fi
done

# A short light sweep: the band's centre keyed from the left edge to the right.
sweep=(--frames 0..23 --set "Direction=0" --key "Light Center@0=0,360" --key "Light Center@23=1280,360")
if [[ -z "$mode" ]]; then
  mkdir -p "$out/sweep"
  "$fxhost" render --quiet --output "$out/sweep/sweep_%04d.png" "${sweep[@]}" >/dev/null
  echo "$out/sweep/sweep_0000.png .. $out/sweep/sweep_0023.png"
else
  "$fxhost" render --quiet "${size[@]}" --output "$work/sweep_%04d.png" "${sweep[@]}" >/dev/null
  cp "$work/sweep_0008.png" "$out/sweep_0008.png"
  echo "$out/sweep_0008.png"
  {
    echo "**A light sweep: 24 frames with the band's centre keyed from the left edge to the right (frame 8 shown)**"
    echo
    echo "![Frame 8 of a light sweep](docs/images/sweep_0008.png)"
    echo
    echo '```sh'
    echo "fxhost render ${size[*]} --output 'sweep_%04d.png' --frames 0..23 --set \"Direction=0\" \\"
    echo "    --key \"Light Center@0=0,360\" --key \"Light Center@23=1280,360\""
    echo '```'
  } >>"$snippet"
  echo "$snippet"
fi
