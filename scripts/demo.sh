#!/usr/bin/env bash
# `make demo`: renders the README's gallery through the module with the commands the README shows
# and prints the paths of the PNGs.
#   scripts/demo.sh [BUILD]          the gallery into out/demo (DEMO_OUT overrides), with a full-size
#                                    render of the defaults and a full-size sweep beside it
#   scripts/demo.sh [BUILD] --docs   the gallery into docs/images and its README section into
#                                    docs/README-snippet.md
# Each gallery entry's commands run exactly as shown, with fxhost on PATH, in one scratch folder, in order;
# the picture it names is then copied out. Only fxhost is needed.
set -euo pipefail
build=$(realpath "${1:-build}")
mode=${2:-}
if [[ ! -x "$build/fxhost" ]]; then
  echo "demo: $build/fxhost is missing; run 'make' first" >&2
  exit 1
fi
if [[ "$mode" == --docs ]]; then
  out=docs/images
  snippet=docs/README-snippet.md
else
  out=${DEMO_OUT:-out/demo}
  snippet=
fi
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$build:$PATH"
# The options the module stores go to a scratch file, not to the user's settings.
export FX_SETTINGS_FILE=${FX_SETTINGS_FILE:-$work/settings.ini}

# The gallery: entries of a picture's name (empty: the entry makes inputs only), its caption and the
# commands that make it, separated by "|".
gallery=(
'||fxhost sample --scene --output scene.png      # a photo-like scene: sky, sun, hills, lettering
fxhost sample --output sample.png              # the flat sample picture, the input by default
fxhost sample --output gel.png --gradient '"'"'#ff7000..#3060ff'"'"'   # a gel: orange to blue'
'scene_pair.png|Before and after: the scene unlit and with a warm band through the sun (Screen, ambient 60)|fxhost render --quiet --input scene.png --downsample 1/3 --output scene_before.png --set "Intensity=0"
fxhost render --quiet --input scene.png --downsample 1/3 --output scene_after.png \
    --set "Light Center=900,330" --set "Direction=60" --set "Cone Width=500" --set "Center %=20" \
    --set "Shape=40" --set "Intensity=80" --set "Light Color=#ffd890" --set "Apply Mode=Screen" \
    --set "Ambient Light=60"
fxhost sample --output scene_pair.png --tile scene_before.png=Before --tile scene_after.png=After'
'modes.png|The 23 apply modes: a blue band (#40a0ff, intensity 100) laid onto the scene in each mode|modes=(Normal Lighten Darken Multiply Screen Difference Lighter Darker "Scale Multiply" "Scale Screen"
       "Difference X 2" "Difference X 4" Add Subtract Overlay "Soft Light" "Hard Light" Hue Saturation
       Color Lightness Transparency Opacity)
tiles=()
for i in "${!modes[@]}"; do
  fxhost render --quiet --input scene.png --downsample 1/6 --output "mode_$i.png" \
      --set "Apply Mode=${modes[$i]}" --set "Light Color=#40a0ff" --set "Intensity=100" \
      --set "Direction=30" --set "Cone Width=500" --set "Center %=30"
  tiles+=(--tile "mode_$i.png=${modes[$i]}")
done
fxhost sample --output modes.png --columns 5 "${tiles[@]}"'
'scene_edges.png|Edge light on the scene: the edges found in the luma that face the light (right and up at direction 45) catch it; Edge Threshold 3 leaves out the faint steps of the sky|fxhost render --quiet --input scene.png --downsample 1/2 --output scene_edges.png \
    --set "Edges from=Luma" --set "Edge Intensity=400" --set "Edge Threshold=3" --set "Edge Post Blur=4" \
    --set "Intensity=30" --set "Ambient Light=45" --set "Direction=45" --set "Cone Width=1000" \
    --set "Light Center=900,330" --set "Light Color=#ffd080"'
'scene_matte.png|A matte: the sample picture, laid over the scene, colours the light where it has shapes and its transparent ground cuts the light out|fxhost render --quiet --input scene.png --downsample 1/2 --output scene_matte.png \
    --layer "Gel/Matte Layer=sample.png" --set "Gel/Matte=Matte" --set "Cone Width=1000" \
    --set "Center %=100" --set "Intensity=100" --set "Ambient Light=60"'
'scene_falloff.png|Falloff Distance: the band is full from the centre (the sun) on in its direction (45, up and right) and fades behind it; 10, 18 and 30|for f in 10 18 30; do
  fxhost render --quiet --input scene.png --downsample 1/4 --output "falloff_$f.png" \
      --set "Falloff Distance=$f" --set "Light Center=900,330" --set "Direction=45" \
      --set "Cone Width=360" --set "Center %=10" --set "Intensity=120" --set "Light Color=#ffe0a0" \
      --set "Ambient Light=55"
done
fxhost sample --output scene_falloff.png --tile falloff_10.png=10 --tile falloff_18.png=18 --tile falloff_30.png=30'
'scene_shape.png|Shape: the fade across the band, 0 (a soft S-curve), 25 (straight) and 100 (a tight core in a faint glow)|for s in 0 25 100; do
  fxhost render --quiet --input scene.png --downsample 1/4 --output "shape_$s.png" \
      --set "Shape=$s" --set "Cone Width=500" --set "Intensity=80" --set "Light Color=#ffe0a0" \
      --set "Ambient Light=70" --set "Light Center=640,330"
done
fxhost sample --output scene_shape.png --tile shape_0.png=0 --tile shape_25.png=25 --tile shape_100.png=100'
'scene_shadow.png|Shadow Transparent: only the band keeps the picture; the rest turns transparent (shown over a checkerboard)|fxhost render --quiet --input scene.png --downsample 1/3 --output shadow.png \
    --set "Shadow Transparent=on" --set "Intensity=100" --set "Light Color=#302010" --set "Direction=30" \
    --set "Cone Width=500" --set "Center %=40"
fxhost sample --output scene_shadow.png --tile "shadow.png=Shadow Transparent"'
'before.png|Before: the built-in sample picture, unlit (intensity 0)|fxhost render --quiet --downsample 1/2 --output before.png --set "Intensity=0"'
'default.png|The defaults, with the band'"'"'s centre moved onto the letters: a white band added to the picture|fxhost render --quiet --downsample 1/2 --output default.png --set "Light Center=640,230"'
'edges.png|Edge lighting: the letters'"'"' edges (from luma) catch the light|fxhost render --quiet --downsample 1/2 --output edges.png --set "Edges from=Luma" --set "Edge Intensity=300" \
    --set "Edge Post Blur=6" --set "Intensity=20" --set "Ambient Light=50" --set "Direction=45" --set "Cone Width=300"'
'gel_lit.png|A gel layer: the orange-to-blue gradient, laid across the band from one edge to the other, colours it|fxhost render --quiet --downsample 1/2 --output gel_lit.png --layer "Gel/Matte Layer=gel.png" --set "Gel/Matte=Gel" \
    --set "Intensity=120" --set "Direction=60" --set "Cone Width=400" --set "Center %=60" --set "Ambient Light=60"'
'region.png|A region of interest: a wide light only inside an oval, with a soft edge|fxhost render --quiet --downsample 1/2 --output region.png --set "Region of Interest=Inside Oval" \
    --set "Region Top-Left=240,100" --set "Region Bot-Right=1040,620" --set "Region Blend=80" --set "Ambient Light=30" \
    --set "Intensity=60" --set "Direction=30" --set "Cone Width=1000" --set "Center %=60"'
'mask.png|A selection mask: only the pixels whose luma lies above the levels (the letters and the dots) take a warm light|fxhost render --quiet --downsample 1/2 --output mask.png --layer "Mask Layer=sample.png" --set "Make Mask From=Luma" \
    --set "Black Mask Level=90" --set "White Mask Level=140" --set "Intensity=120" --set "Cone Width=1000" \
    --set "Center %=100" --set "Light Color=#ffe080"'
'screen.png|Apply Mode Screen with a blue light|fxhost render --quiet --downsample 1/2 --output screen.png --set "Apply Mode=Screen" --set "Light Color=#40c0ff" \
    --set "Direction=30" --set "Cone Width=250"'
'multiply.png|Apply Mode Multiply: a warm light on a dim picture|fxhost render --quiet --downsample 1/2 --output multiply.png --set "Apply Mode=Multiply" --set "Light Color=#ffd060" \
    --set "Ambient Light=20" --set "Intensity=200" --set "Cone Width=300"'
'overlay.png|Apply Mode Overlay with a pink light|fxhost render --quiet --downsample 1/2 --output overlay.png --set "Apply Mode=Overlay" --set "Light Color=#ff4080" \
    --set "Intensity=200" --set "Direction=135" --set "Cone Width=300"'
'sweep_sheet.png|A light sweep: 24 frames with the band'"'"'s centre keyed from the left edge to the right (frames 0, 4, 8, 12, 16 and 20)|fxhost render --quiet --downsample 1/4 --output '"'"'sweep_%04d.png'"'"' --frames 0..23 --set "Direction=0" \
    --key "Light Center@0=0,360" --key "Light Center@23=1280,360"
fxhost sample --output sweep_sheet.png --columns 3 --tile sweep_0000.png --tile sweep_0004.png \
    --tile sweep_0008.png --tile sweep_0012.png --tile sweep_0016.png --tile sweep_0020.png'
)

if [[ -n "$snippet" ]]; then
  {
    echo "## What it looks like"
    echo
    echo "\`make demo\` renders these into \`out/demo\` (\`scripts/demo.sh build --docs\` into \`docs/images\`),"
    echo "with the commands below each one: they run as shown, in order, in one folder, with \`fxhost\` on"
    echo "PATH (\`export PATH=\"\$PWD/build:\$PATH\"\` in the clone after \`make\`). First the inputs: the"
    echo "built-in photo-like scene, the flat sample picture that a render without \`--input\` uses, and a"
    echo "gradient for a gel layer:"
    echo
  } >"$snippet"
fi

for entry in "${gallery[@]}"; do
  name=${entry%%|*}
  rest=${entry#*|}
  caption=${rest%%|*}
  commands=${rest#*|}
  (cd "$work" && bash -euo pipefail -c "$commands" >/dev/null)
  if [[ -n "$name" ]]; then
    cp "$work/$name" "$out/$name"
    echo "$out/$name"
  fi
  if [[ -n "$snippet" ]]; then
    {
      if [[ -n "$name" ]]; then
        echo "**$caption**"
        echo
        echo "![$caption](docs/images/$name)"
        echo
      fi
      echo '```sh'
      echo "$commands"
      echo '```'
      echo
    } >>"$snippet"
  fi
done

if [[ -z "$mode" ]]; then
  # Beside the gallery, the main job at full size: the defaults on the sample, and the sweep.
  fxhost render --quiet --output "$out/default_full.png" >/dev/null
  echo "$out/default_full.png"
  mkdir -p "$out/sweep"
  fxhost render --quiet --output "$out/sweep/sweep_%04d.png" --frames 0..23 --set "Direction=0" \
    --key "Light Center@0=0,360" --key "Light Center@23=1280,360" >/dev/null
  echo "$out/sweep/sweep_0000.png .. $out/sweep/sweep_0023.png"
else
  sed -i '$ d' "$snippet"  # no blank line at the end
  echo "$snippet"
fi
