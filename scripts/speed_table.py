#!/usr/bin/env python3
"""The speed table: Google Benchmark JSON from fx_bench, as ratios to one 1080p frame copied from
memory (BM_CopyFrame/3840/2160 / 4) measured in the same run, beside the targets.

usage: speed_table.py BENCH.json
"""
import json
import sys

MODES = ["Normal", "Lighten", "Darken", "Multiply", "Screen", "Difference", "Lighter", "Darker",
         "Scale Multiply", "Scale Screen", "Difference X 2", "Difference X 4", "Add", "Subtract",
         "Overlay", "Soft Light", "Hard Light", "Hue", "Saturation", "Color", "Lightness",
         "Transparency", "Opacity"]
HSL = {17, 18, 19, 20}
PIXEL = {6, 7}  # Lighter and Darker compare whole pixels; no target of their own
GEL_MODES = ["Gel", "Matte", "Luma Gel", "Luma Matte"]  # "Gel/Matte" items 1 to 4


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"]).removesuffix("/real_time")
        out[name] = b["real_time"] * scale[b.get("time_unit", "ns")]
    return out


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    m = medians(argv[1])
    copy = m["BM_CopyFrame/3840/2160"] / 4
    rows = []

    def row(label, name, limit, of=None):
        if name not in m:
            return
        base = m[of] if of else copy
        ratio = m[name] / base
        target = "" if limit is None else f"<= {limit:g}x" + (" its direct mode" if of else "")
        met = "" if limit is None else ("met" if ratio <= limit else "NOT MET")
        rows.append((label, f"{m[name]:.2f}", f"{m[name] / copy:.1f}x", target, met))

    row("Defaults (`BM_BandLightDefaults/1920/1080`)", "BM_BandLightDefaults/1920/1080", 4)
    row("Edge light (`BM_BandLightEdges/1920/1080`)", "BM_BandLightEdges/1920/1080", 50)
    for i, mode in enumerate(MODES):
        limit = None if i in PIXEL else (40 if i in HSL else (10 if i == 12 else 12))
        row(f"{mode}, direct (`BM_BandLightDirectMode/{i}`)", f"BM_BandLightDirectMode/{i}", limit)
    for i, mode in enumerate(MODES):
        name = f"BM_BandLightMode/{i}"
        if name not in m:
            continue
        direct = f"BM_BandLightDirectMode/{i}"
        ratio = m[name] / m[direct] if direct in m else float("nan")
        met = "met" if ratio <= 1.5 else "NOT MET"
        rows.append((f"{mode}, mixed path (`{name}`)", f"{m[name]:.2f}", f"{m[name] / copy:.1f}x",
                     f"<= 1.5x direct ({ratio:.2f}x)", met))
    for name, single in (("BM_BandLightDirectModePool/12", "BM_BandLightDirectMode/12"),
                         ("BM_BandLightEdgesPool/1920/1080", "BM_BandLightEdges/1920/1080")):
        if name in m and single in m:
            ratio = m[name] / m[single]
            rows.append((f"4 workers (`{name}`)", f"{m[name]:.2f}", f"{m[name] / copy:.1f}x",
                         f"<= 0.35x one thread ({ratio:.2f}x)", "met" if ratio <= 0.35 else "NOT MET"))

    # Cost that follows the work: a larger pre-blur radius or a 4K frame, against its own baseline.
    for label, name, base, limit in (
            ("Edge Pre Blur 200", "BM_BandLightEdgesPreBlur/200", "BM_BandLightEdgesPreBlur/20", 1.3),
            ("Edge light at 4K", "BM_BandLightEdges/3840/2160", "BM_BandLightEdges/1920/1080", 4.5),
            ("Edge light at 4K, 4 workers", "BM_BandLightEdgesPool/3840/2160", "BM_BandLightEdgesPool/1920/1080",
             4.5)):
        if name in m and base in m:
            ratio = m[name] / m[base]
            rows.append((f"{label} (`{name}`)", f"{m[name]:.2f}", f"{m[name] / copy:.1f}x",
                         f"<= {limit:g}x `{base}` ({ratio:.2f}x)", "met" if ratio <= limit else "NOT MET"))
    if "BM_BandLightEdgesPreBlur/0" in m:
        name = "BM_BandLightEdgesPreBlur/0"
        rows.append((f"Edge light without pre-blur (`{name}`)", f"{m[name]:.2f}", f"{m[name] / copy:.1f}x", "", ""))
    # The gel modes and the masks: the light on one thread, the masks' planes also built per frame
    # through the module's entry point, and the same rows on the pool.
    for i, mode in enumerate(GEL_MODES, start=1):
        row(f"{mode} (`BM_BandLightGel/{i}/1920/1080`)", f"BM_BandLightGel/{i}/1920/1080", 15)
    row("Both masks, prepared (`BM_BandLightMasks/1920/1080`)", "BM_BandLightMasks/1920/1080", None)
    row("Luma mask and oval region through `main` (`BM_MainMasks/1920/1080`)", "BM_MainMasks/1920/1080", 15)
    pooled = [(f"BM_BandLightGelPool/{i}/1920/1080", f"BM_BandLightGel/{i}/1920/1080") for i in range(1, 5)]
    pooled.append(("BM_BandLightMasksPool/1920/1080", "BM_BandLightMasks/1920/1080"))
    for name, single in pooled:
        if name in m and single in m:
            ratio = m[name] / m[single]
            rows.append((f"4 workers (`{name}`)", f"{m[name]:.2f}", f"{m[name] / copy:.1f}x",
                         f"<= 0.5x one thread ({ratio:.2f}x)", "met" if ratio <= 0.5 else "NOT MET"))

    print(f"One 1080p frame copied from memory (`BM_CopyFrame/3840/2160` / 4): {copy:.3f} ms")
    print()
    print("| 1920 x 1080 | ms | / copy | target | |")
    print("|---|---:|---:|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    missed = sum(1 for r in rows if r[4] == "NOT MET")
    print()
    print(f"{len(rows) - missed} of {len(rows)} rows within their targets" if missed else
          f"every target met ({len(rows)} rows)")


if __name__ == "__main__":
    main(sys.argv)
