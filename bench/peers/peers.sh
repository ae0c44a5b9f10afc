#!/usr/bin/env bash
# Performance anchors for the band light, measured side by side on this machine:
# the physical limit (reading and writing one frame), a plain C++ per-pixel loop,
# and the free tools a user would pick instead (ImageMagick, libvips, numpy,
# Pillow, scipy) doing the same job on a 1920x1080 RGBA frame.
#
#   bench/peers/peers.sh [OUTDIR]   default OUTDIR: ${TMPDIR:-/tmp}/peers-bench
#   bench/peers/peers.sh --check    only says which of the peers' tools are missing
#   RUNS=5 (whole-process runs after 1 warm-up), REPS=7 (in-process repetitions)
#
# Needs the Debian packages that `scripts/install-deps.sh --peers` installs.
# Prints the tables at the end; everything is also left in OUTDIR (membw_*.txt,
# inproc.tsv, whole.tsv with the exact commands, checks.txt, tables.md).
# Takes about 1.5 minutes.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${1:-${TMPDIR:-/tmp}/peers-bench}
RUNS=${RUNS:-5}
REPS=${REPS:-7}
PY=${PY:-/usr/bin/python3}
W=1920 H=1080

# ImageMagick: the real binary (IM7 'magick', else IM6's 'convert-im6.q16')
IM=$(command -v magick || command -v convert-im6.q16 || true)
# Each missing tool by the Debian package that brings it.
missing=""
for t in g++:g++ gcc:gcc pkg-config:pkg-config vips:libvips-tools "$PY":python3; do
    command -v "${t%:*}" >/dev/null || missing="$missing ${t#*:}"
done
[ -n "$IM" ] || missing="$missing imagemagick"
pkg-config --exists vips 2>/dev/null || missing="$missing libvips-dev"
for m in numpy:python3-numpy PIL:python3-pil scipy:python3-scipy; do
    "$PY" -c "import ${m%:*}" 2>/dev/null || missing="$missing ${m#*:}"
done
if [ -n "$missing" ]; then
    echo "peers: missing Debian packages:$missing" >&2
    echo "peers: install them with scripts/install-deps.sh --peers (as root)" >&2
    exit 2
fi
[ "$OUT" != --check ] || exit 0

start=$(date +%s)
# OUTDIR is cleared: only when it is empty or holds an earlier run of this script
if [ -d "$OUT" ] && [ -n "$(ls -A "$OUT")" ] && [ ! -e "$OUT/machine.txt" ]; then
    echo "refusing to clear $OUT: not empty and not an earlier peers.sh run" >&2
    exit 2
fi
rm -rf "$OUT"
mkdir -p "$OUT/o"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then VT=$(mktemp -d /dev/shm/peers-bench.XXXXXX); else VT=$(mktemp -d "$OUT/vt.XXXXXX"); fi
trap 'rm -rf "$VT"' EXIT
P="$PY $HERE/peers.py"
TIME() { $P time "$RUNS" "$OUT/whole.tsv" "$1" "$2"; }

echo "== machine"
{
    echo "date: $(date -u +%Y-%m-%dT%H:%MZ)"
    echo "nproc: $(nproc)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    lscpu 2>/dev/null | grep -E '^(L2|L3) cache' | sed 's/  */ /g' || true
    echo "kernel: $(uname -r)"
    echo "g++: $(g++ -dumpfullversion)"
    echo "ImageMagick: $("$IM" -version | head -1 | sed 's/Version: //')"
    echo "libvips: $(vips --version)"
    echo "python: $("$PY" -c 'import sys, numpy, PIL, scipy; print(sys.version.split()[0], "numpy", numpy.__version__, "Pillow", PIL.__version__, "scipy", scipy.__version__)')"
} | tee "$OUT/machine.txt"

echo "== build"
g++ -O2 -march=native -DBUILD_FLAGS='"-O2 -march=native"' "$HERE/membw.cpp" -o "$OUT/membw_native"
g++ -O2 -DBUILD_FLAGS='"-O2"' "$HERE/membw.cpp" -o "$OUT/membw_o2"
g++ -O3 -march=native -DBUILD_FLAGS='"-O3 -march=native"' "$HERE/membw.cpp" -o "$OUT/membw_o3"
gcc -O2 "$HERE/vips_peer.c" -o "$OUT/vips_peer" $(pkg-config --cflags --libs vips)

echo "== test frame and parameters"
"$PY" "$HERE/mkimage.py" "$OUT" $W $H frame1080 | tee -a "$OUT/machine.txt"
eval "$($P params "$OUT/par")"
export VOFF LUTN
F=$OUT/frame1080.png R=$OUT/frame1080.rgba O=$OUT/o PAR=$OUT/par
RAWIN="-size ${W}x${H} -depth 8 rgba:$R"

echo "== physical limit: memcpy and friends (single thread, in-process)"
"$OUT/membw_native" all 150 | tee "$OUT/membw_native.txt"
echo "== achievable-speed anchor: per-pixel loops in plain C++"
"$OUT/membw_o2" kernels 150 | tee "$OUT/membw_o2.txt"
"$OUT/membw_o3" kernels 150 | tee "$OUT/membw_o3.txt"

echo "== peers in-process (compute only; frame in memory, result to memory)"
: >"$OUT/inproc.tsv"
"$OUT/vips_peer" bench "$R" "$PAR" 21 | tee -a "$OUT/inproc.tsv"
VIPS_CONCURRENCY=1 "$OUT/vips_peer" bench "$R" "$PAR" 7 | tee -a "$OUT/inproc.tsv"
$P bench "$R" "$REPS" | tee -a "$OUT/inproc.tsv"

echo "== peers whole-process (median of $RUNS runs after 1 warm-up)"
: >"$OUT/whole.tsv"
# codec baselines: decode + encode with each tool's defaults, nothing else
TIME noop/im/png "$IM $F $O/im_noop.png"
TIME noop/im/raw "$IM $RAWIN -depth 8 rgba:$O/im_noop.rgba"
TIME noop/vips-cli/png "vips copy $F $O/vcli_noop.png"
TIME noop/vips-c/png "$OUT/vips_peer noop $F $O/vc_noop.png $PAR"
TIME noop/vips-c/raw "$OUT/vips_peer noop $R $O/vc_noop.rgba $PAR"
TIME noop/pillow/png "$P run noop $F $O/pil_noop.png"
TIME noop/numpy/raw "$P run noop-numpy $R $O/np_noop.rgba"

# band light.  ImageMagick: a 2-point linear gradient across the band (-sparse-color),
# folded at the centre line (-solarize), shaped (-level), coloured and scaled to
# 50 % (+level-colors), added to RGB (-compose plus), the frame's alpha put back.
IMBAND="-write mpr:in -alpha off \( -size ${W}x${H} xc:black -sparse-color Barycentric '$SPARSE' -solarize 50% -level 0,$LEVELHI +level-colors black,gray50 \) -compose plus -composite mpr:in -compose CopyOpacity -composite"
TIME band/im/png "$IM $F $IMBAND $O/im_band.png"
TIME band/im/raw "$IM $RAWIN $IMBAND -depth 8 rgba:$O/im_band.rgba"
TIME band/im/raw1t "MAGICK_THREAD_LIMIT=1 $IM $RAWIN $IMBAND -depth 8 rgba:$O/im_band1.rgba"
# the direct translation with -fx costs ~40 us per pixel (and barely uses threads):
# timed single-threaded on a 1/40 strip of the frame (27 rows), 3 runs, no warm-up
RUNS_SAVE=$RUNS; RUNS=3; export WARMUP=0
TIME band/im-fx/raw1tstrip40 "MAGICK_THREAD_LIMIT=1 $IM $RAWIN -crop ${W}x$((H / 40))+0+$((H / 2)) +repage -channel RGB -fx '$FX' -depth 8 rgba:$O/im_fx.rgba"
RUNS=$RUNS_SAVE; unset WARMUP
TIME band/vips-cli/png "sh $HERE/vips_cli.sh band $F $O/vcli_band.png $PAR $VT"
TIME band/vips-cli/raw "sh $HERE/vips_cli.sh band $R $O/vcli_band.raw $PAR $VT"
TIME band/vips-c/png "$OUT/vips_peer band $F $O/vc_band.png $PAR"
TIME band/vips-c/raw "$OUT/vips_peer band $R $O/vc_band.rgba $PAR"
TIME band/vips-c/raw1t "VIPS_CONCURRENCY=1 $OUT/vips_peer band $R $O/vc_band1.rgba $PAR"
TIME band/numpy/png "$P run band-numpy $F $O/np_band.png"
TIME band/numpy/raw "$P run band-numpy $R $O/np_band.rgba"
TIME band/numpy-lut/raw "$P run band-numpy-lut $R $O/nplut_band.rgba"
TIME band/pillow/png "$P run band-pillow $F $O/pil_band.png"
TIME band/pillow/raw "$P run band-pillow $R $O/pil_band.rgba"

# edge path pieces and chain
IMBOX="-channel RGBA -define convolve:scale=! -morphology Convolve Rectangle:7x1 -morphology Convolve Rectangle:1x7 +channel"
IMC3="-alpha extract -define convolve:scale=1 -morphology Correlate '$IMK3'"
TIME box/im/raw "$IM $RAWIN $IMBOX -depth 8 rgba:$O/im_box.rgba"
TIME box/vips-cli/raw "sh $HERE/vips_cli.sh box $R $O/vcli_box.raw $PAR $VT"
TIME conv3/im/raw "$IM $RAWIN $IMC3 -depth 8 gray:$O/im_c3.gray"
TIME edge/im/png "$IM $F $IMBOX $IMC3 $IMBOX $O/im_edge.png"
TIME edge/im/raw "$IM $RAWIN $IMBOX $IMC3 $IMBOX -depth 8 gray:$O/im_edge.gray"
TIME edge/vips-cli/raw "sh $HERE/vips_cli.sh edge $R $O/vcli_edge.raw $PAR $VT"
TIME edge/vips-c/png "$OUT/vips_peer edge $F $O/vc_edge.png $PAR"
TIME edge/vips-c/raw "$OUT/vips_peer edge $R $O/vc_edge.gray $PAR"
TIME edge/numpy/raw "$P run edge-numpy $R $O/np_edge.gray"
TIME edge/scipy/raw "$P run edge-scipy $R $O/sp_edge.gray"
TIME edge/pillow/png "$P run edge-pillow $F $O/pil_edge.png"
TIME edge/pillow/raw "$P run edge-pillow $R $O/pil_edge.gray"

echo "== output checks (raw outputs against the numpy reference)"
{
    echo "band, reference numpy float:"
    $P check "$O/np_band.rgba" "$O/nplut_band.rgba" "$O/pil_band.rgba" "$O/im_band.rgba" "$O/im_band1.rgba" \
        "$O/vcli_band.raw" "$O/vc_band.rgba" "$O/vc_band1.rgba"
    echo "edge (8-bit, clipped at 255), reference numpy:"
    $P check "$O/np_edge.gray" "$O/sp_edge.gray" "$O/pil_edge.gray" "$O/im_edge.gray" "$O/vcli_edge.raw" "$O/vc_edge.gray"
} | tee "$OUT/checks.txt"

$P table "$OUT" | tee "$OUT/tables.md"
echo
echo "total $(($(date +%s) - start)) s; results in $OUT"
