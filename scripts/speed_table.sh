#!/usr/bin/env bash
# `make bench`: the benchmarks that have targets, five repetitions each, as a table of ratios to a
# frame copy measured in the same run; with PEERS=1 the peers of bench/peers (libvips, Pillow,
# ImageMagick, plain C++ loops) run right after on the same frame, and fxhost's PNG -> PNG of
# that frame is timed beside libvips's.
#   scripts/speed_table.sh [BUILD]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
peers="$here/bench/peers"
# The peers' tools are checked before the long run, not after it.
if [[ "${PEERS:-0}" == 1 ]]; then
  bash "$peers/peers.sh" --check
fi
filter='^BM_CopyFrame/3840/2160$|^BM_BandLightDefaults/1920/1080$|^BM_BandLightEdges(Pool)?/1920/1080(/real_time)?$'
filter+='|^BM_BandLightDirectMode(Pool)?/[0-9]+(/real_time)?$|^BM_BandLightMode/[0-9]+$'
filter+='|^BM_BandLightEdges(Pool)?/3840/2160(/real_time)?$|^BM_BandLightEdgesPreBlur/[0-9]+$'
filter+='|^BM_BandLightGel(Pool)?/[1-4]/1920/1080(/real_time)?$|^BM_BandLightMasks(Pool)?/1920/1080(/real_time)?$'
filter+='|^BM_MainMasks/1920/1080$'
# Repetitions interleaved at random: both sides of every ratio sample the same stretch of a shared
# machine, rather than one benchmark its quiet minute and the other a busy one.
"$build/fx_bench" --benchmark_filter="$filter" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >"$work/bench.txt"
python3 "$here/scripts/speed_table.py" "$work/bench.json"

if [[ "${PEERS:-0}" == 1 ]]; then
  echo
  echo "## Peers, same run"
  bash "$peers/peers.sh" "$work/peers" | sed -n '/^## Physical limit/,$p'
  echo
  echo "### fxhost, PNG -> PNG of the same frame (the band with Direction 30), 5 runs after a warm-up"
  export FX_SETTINGS_FILE="$work/settings"
  cmd="'$build/fxhost' render --quiet --input '$work/peers/frame1080.png' --output '$work/fxhost.png' --set Direction=30"
  /usr/bin/python3 "$peers/peers.py" time 5 "$work/fxhost.tsv" "fxhost render PNG->PNG" "$cmd"
  echo "libvips PNG -> PNG of the same band, from the peers' run above (median ms, min, max):"
  awk -F'\t' '$1 == "band/vips-c/png" { print "  " $2 " (" $3 " to " $4 ")" }' "$work/peers/whole.tsv"
fi
