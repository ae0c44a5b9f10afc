#!/usr/bin/env bash
# `make demo`: renders the built-in sample picture through the module with the defaults and with a few
# settings that show what the light does, and prints the paths of the PNGs.
#   scripts/demo.sh [BUILD]          full-size renders into out/demo (DEMO_OUT overrides)
#   scripts/demo.sh [BUILD] --docs   half-size renders into docs/images and docs/README-snippet.md
#                                    (the sweep's contact sheet needs ImageMagick's montage)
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
  'before|Before: the built-in sample picture, unlit (intensity 0)|--set "Intensity=0"'
  'default|The defaults, with the band'\''s centre moved onto the letters: a white band added to the picture|--set "Light Center=640,230"'
  'edges|Edge lighting: the letters'\'' edges (from luma) catch the light|--set "Edges from=Luma" --set "Edge Intensity=300" --set "Edge Post Blur=6" --set "Intensity=20" --set "Ambient Light=50" --set "Direction=45" --set "Cone Width=300"'
  'gel|A gel layer: an orange-to-blue gradient colours the band from one edge to the other|--layer "Gel/Matte Layer=GEL" --set "Gel/Matte=Gel" --set "Intensity=120" --set "Direction=60" --set "Cone Width=400" --set "Center %=60" --set "Ambient Light=60"'
  'region|A region of interest: a wide light only inside an oval, with a soft edge|--set "Region of Interest=Inside Oval" --set "Region Top-Left=240,100" --set "Region Bot-Right=1040,620" --set "Region Blend=80" --set "Ambient Light=30" --set "Intensity=60" --set "Direction=30" --set "Cone Width=1000" --set "Center %=60"'
  'mask|A selection mask: only the pixels whose luma lies above the levels (the letters and the dots) take a warm light|--layer "Mask Layer=SAMPLE" --set "Make Mask From=Luma" --set "Black Mask Level=90" --set "White Mask Level=140" --set "Intensity=120" --set "Cone Width=1000" --set "Center %=100" --set "Light Color=#ffe080"'
  'screen|Apply Mode Screen with a blue light|--set "Apply Mode=Screen" --set "Light Color=#40c0ff" --set "Direction=30" --set "Cone Width=250"'
  'multiply|Apply Mode Multiply: a warm light on a dim picture|--set "Apply Mode=Multiply" --set "Light Color=#ffd060" --set "Ambient Light=20" --set "Intensity=200" --set "Cone Width=300"'
  'overlay|Apply Mode Overlay with a pink light|--set "Apply Mode=Overlay" --set "Light Color=#ff4080" --set "Intensity=200" --set "Direction=135" --set "Cone Width=300"'
)

gel_args=(--output "$work/gel.png" --gradient '#ff7000..#3060ff')
"$fxhost" sample "${gel_args[@]}" >/dev/null
"$fxhost" sample --output "$work/sample.png" >/dev/null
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
    echo "after \`make\`. The gel layer is a gradient made with"
    echo "\`fxhost sample --output gel.png --gradient '#ff7000..#3060ff'\`."
    echo
  } >"$snippet"
fi

for entry in "${renders[@]}"; do
  IFS='|' read -r name caption args <<<"$entry"
  eval "extra=($args)"
  for i in "${!extra[@]}"; do
    extra[$i]=${extra[$i]/=GEL/=$work/gel.png}
    extra[$i]=${extra[$i]/=SAMPLE/=$work/sample.png}
  done
  "$fxhost" render --quiet "${size[@]}" --output "$out/$name.png" "${extra[@]}" >/dev/null
  echo "$out/$name.png"
  if [[ -n "$snippet" ]]; then
    shown=${args//=GEL/=gel.png}
    shown=${shown//=SAMPLE/=sample.png}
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
  "$fxhost" render --quiet --downsample 1/4 --output "$work/sweep_%04d.png" "${sweep[@]}" >/dev/null
  # A contact sheet of every fourth frame (ImageMagick's montage, for the docs only).
  frames=()
  for f in 0 4 8 12 16 20; do frames+=("$work/$(printf 'sweep_%04d.png' $f)"); done
  montage "${frames[@]}" -tile 3x2 -geometry +4+4 -background '#808080' "$out/sweep_sheet.png"
  echo "$out/sweep_sheet.png"
  {
    echo "**A light sweep: 24 frames with the band's centre keyed from the left edge to the right (frames 0, 4, 8, 12, 16 and 20 at quarter size)**"
    echo
    echo "![Frames 0 to 20 of a light sweep](docs/images/sweep_sheet.png)"
    echo
    echo '```sh'
    echo "fxhost render --output 'sweep_%04d.png' --frames 0..23 --set \"Direction=0\" \\"
    echo "    --key \"Light Center@0=0,360\" --key \"Light Center@23=1280,360\""
    echo '```'
  } >>"$snippet"
  echo "$snippet"
fi
