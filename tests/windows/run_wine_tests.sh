#!/usr/bin/env bash
# The Windows module under Wine, against the Linux build: the same fxhost commands must give the
# same results (texts equal, rendered pictures equal pixel for pixel and files of about the same
# size, inputs of every PNG kind read alike), the options must persist in the registry, a render
# with multiprocessing on must start and stop its worker threads, and the module file must hold its
# one export and its resources and no debugging data.
#
# usage: tests/windows/run_wine_tests.sh WIN_BUILD LINUX_BUILD
#   WIN_BUILD    folder of `make windows` (TalmoShimmerbar.dll, fxhost.exe)
#   LINUX_BUILD  folder of the Linux build (TalmoShimmerbar.so, fxhost)
# A fresh 32-bit Wine prefix is made in a temporary folder and removed afterwards. The options
# dialog is answered through its real window on a virtual display (xvfb-run); without one the
# dialog's template is checked from the module's resources instead.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [[ $# -ne 2 ]]; then
    sed -n '2,/^set /p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 2
fi
win_build="$(cd "$1" && pwd)"
linux_build="$(cd "$2" && pwd)"

# One virtual display for the whole run, when none is there and one can be had.
if [[ -z "${DISPLAY:-}" && -z "${FX_WINE_TESTS_XVFB:-}" ]] && command -v xvfb-run >/dev/null 2>&1; then
    export FX_WINE_TESTS_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

for tool in wine wineboot wineserver python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_wine_tests: $tool is not installed" >&2; exit 2; }
done
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"
for file in "$win_build/TalmoShimmerbar.dll" "$win_build/fxhost.exe" "$linux_build/TalmoShimmerbar.so" \
    "$linux_build/fxhost"; do
    [[ -f "$file" ]] || { echo "run_wine_tests: $file is missing (build it first)" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fx-wine-tests.XXXXXX")"
export WINEPREFIX="$work/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No downloads: without these the first start offers to fetch the .NET and HTML runtimes.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
passes=0
pass() { echo "ok    $*"; passes=$((passes + 1)); }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

started=$SECONDS
echo "== Wine prefix ($(wine --version))"
wineboot -i >/dev/null 2>&1
wineserver -w
drive="$WINEPREFIX/drive_c"
mkdir -p "$drive/fx" "$drive/out" "$work/linux"
cp "$win_build/TalmoShimmerbar.dll" "$win_build/fxhost.exe" "$drive/fx/"
export FX_SETTINGS_FILE="$work/linux/settings"

# Runs fxhost.exe under Wine with the given arguments; standard output without carriage returns.
winhost() { timeout 300 wine 'C:\fx\fxhost.exe' "$@" | tr -d '\r'; }
linhost() { "$linux_build/fxhost" --module "$linux_build/TalmoShimmerbar.so" "$@"; }

same_output() {  # name, then the arguments of both runs
    local name="$1"
    shift
    local win lin
    win="$(winhost "$@" 2>&1)" || true
    lin="$(linhost "$@" 2>&1)" || true
    if [[ "$win" == "$lin" ]]; then
        pass "$name: same output as the Linux build"
    else
        fail "$name: output differs from the Linux build"
        diff <(echo "$lin") <(echo "$win") | head -20 || true
    fi
}

echo "== module file"
if python3 "$here/check_dll.py" "$win_build/TalmoShimmerbar.dll" "$objdump" "$linux_build/TalmoShimmerbar.so"; then
    pass "export table and resources"
else
    fail "export table and resources"
fi

echo "== platform layer (test_windows_platform.exe)"
if [[ -f "$win_build/test_windows_platform.exe" ]]; then
    cp "$win_build/test_windows_platform.exe" "$drive/fx/"
    filter='*'
    # Without a display the modal dialogs cannot open; their template is checked above.
    [[ -n "${DISPLAY:-}" ]] || filter='-Win32Dialog.*'
    if timeout 300 wine 'C:\fx\test_windows_platform.exe' --gtest_filter="$filter" >"$work/platform.txt" 2>&1; then
        pass "$(tr -d '\r' <"$work/platform.txt" | grep -E '^\[  PASSED  \]' | sed 's/^\[  PASSED  \] //')"
    else
        fail "platform layer tests"
        tr -d '\r' <"$work/platform.txt" | grep -E 'FAILED|Failure|error' | head -20 || true
    fi
else
    fail "test_windows_platform.exe is missing"
fi

echo "== commands"
same_output "about" about
same_output "info (first run, no key)" info
same_output "params" params

echo "== options"
key='HKLM\Software\Wexan Software Inc.\Talmo FX(tm)     \GQLm'
reg_value() {  # value name -> its data as reg shows it, or "missing"
    local line
    line="$(wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | grep -E "^ +$1 +REG_" || true)"
    if [[ -z "$line" ]]; then echo missing; else echo "$line" | awk '{print $2, $3}'; fi
}
if [[ -n "${DISPLAY:-}" ]]; then
    export FXHOST_DIALOG_LOG='C:\out\dialog.txt'
    same_output "options --multiprocessing off" options --multiprocessing off
    log="$(tr -d '\r' <"$drive/out/dialog.txt" 2>/dev/null || true)"
    expected_log='caption "Talmo AE Options"
control 100 Static "Talmo Shimmerbar 2.0     \nCopyright (c) Wexan Software Inc. All rights reserved."
control 101 Button "Enable Multiprocessing" check 1
control 102 Button "Enable MMX" check 1
control 1 Button "OK"
control 2 Button "Cancel"'
    if [[ "$log" == "$expected_log" ]]; then
        pass "the dialog showed the about text and both boxes ticked"
    else
        fail "the dialog showed something else"
        echo "$log"
    fi
    [[ "$(reg_value 888)" == "REG_BINARY 00000000" ]] && pass "registry 888 = 00 00 00 00 (off)" ||
        fail "registry 888 is $(reg_value 888), not REG_BINARY 00000000"
    [[ "$(reg_value 999)" == "REG_BINARY FFFFFFFF" ]] && pass "registry 999 = ff ff ff ff (on)" ||
        fail "registry 999 is $(reg_value 999), not REG_BINARY FFFFFFFF"
    same_output "info (the options persist)" info
    same_output "options --cancel (changes nothing)" options --mmx off --cancel
    [[ "$(reg_value 999)" == "REG_BINARY FFFFFFFF" ]] && pass "cancel left 999 alone" || fail "cancel changed 999"
    same_output "options --multiprocessing on" options --multiprocessing on
    [[ "$(reg_value 888)" == "REG_BINARY FFFFFFFF" ]] && pass "registry 888 = ff ff ff ff (on again)" ||
        fail "registry 888 is $(reg_value 888) after turning it on"
    unset FXHOST_DIALOG_LOG
else
    echo "no display: the dialog is checked from its template in the module's resources (above), not shown"
    wine reg add "$key" /v 888 /t REG_BINARY /d 00000000 /f >/dev/null 2>&1
    [[ "$(reg_value 888)" == "REG_BINARY 00000000" ]] && pass "registry key of the options writable" ||
        fail "registry key of the options"
fi

echo "== render"
render_case() {  # name, then render arguments (without --output)
    local name="$1"
    shift
    local out_win="C:\\out\\$name.png" out_lin="$work/linux/$name.png"
    # @IN@ in an argument names the folder of the shared input pictures, on each system.
    local args_win=("${@//@IN@/C:\\in\\}") args_lin=("${@//@IN@/$work/inputs/}")
    if ! winhost render --quiet --output "$out_win" "${args_win[@]}" >/dev/null; then
        fail "render $name: fxhost.exe failed"
        return
    fi
    if ! linhost render --quiet --output "$out_lin" "${args_lin[@]}" >/dev/null; then
        fail "render $name: the Linux fxhost failed"
        return
    fi
    if python3 "$here/png_pixels.py" "$drive/out/$name.png" "$out_lin"; then
        pass "render $name: pixels identical to the Linux build"
    else
        fail "render $name: pixels differ from the Linux build"
    fi
    local size_win size_lin
    size_win=$(stat -c %s "$drive/out/$name.png")
    size_lin=$(stat -c %s "$out_lin")
    if ((2 * size_win <= 3 * size_lin)); then
        pass "render $name: file of $size_win bytes, within 1.5 x the Linux build's $size_lin"
    else
        fail "render $name: file of $size_win bytes, more than 1.5 x the Linux build's $size_lin"
    fi
}
render_case default
render_case screen --set "Intensity=80" --set "Apply Mode=Screen" --set "Light Center=300,200" --set "Direction=45"
render_case half --downsample 1/2 --set "Light Color=#ff8000" --set "Cone Width=250" --quality low
render_case edges --set "Edge Intensity=120" --set "Edges from=Luma" --set "Edge Pre Blur=4"
# The rest of the light's road, so the Windows module is held to the Linux build's bytes there too.
mkdir -p "$work/inputs" "$drive/in"
linhost sample --output "$work/inputs/gel.png" --gradient '#ff7000..#3060ff' >/dev/null
linhost sample --output "$work/inputs/soft.png" --blur 12 >/dev/null
cp "$work/inputs/gel.png" "$work/inputs/soft.png" "$drive/in/"
render_case gel --layer "Gel/Matte Layer=@IN@gel.png" --set "Gel/Matte=Gel" --set "Direction=60" --set "Cone Width=400"
render_case luma_matte --layer "Gel/Matte Layer=@IN@soft.png" --set "Gel/Matte=Luma Matte" --set "Intensity=150" \
    --set "Shape=60" --set "Falloff Distance=40"
render_case masks --layer "Mask Layer=@IN@soft.png" --set "Make Mask From=Luma" --set "Black Mask Level=60" \
    --set "White Mask Level=160" --set "Region of Interest=Inside Oval" --set "Region Top-Left=200,100" \
    --set "Region Bot-Right=1000,600" --set "Region Blend=40" --set "Cone Width=600"
for mode in Hue Saturation Color Lightness Overlay "Soft Light" Subtract; do
    render_case "mode_${mode// /_}" --set "Apply Mode=$mode" --set "Light Color=#40a0ff" --set "Cone Width=500" \
        --set "Apply Mix=70" --set "Ambient Light=60" --set "Shadow Transparent=on"
done

# The HSL modes under a coloured light, with ambient and mix: their double-precision passes.
for mode in Hue Saturation Lightness; do
    render_case "hsl_$mode" --set "Apply Mode=$mode" --set "Light Color=#ffa03c" --set "Cone Width=300" \
        --set "Apply Mix=70" --set "Ambient Light=60"
done

echo "== picture files of every kind as input and as a layer (interlaced, 16-bit, palette)"
python3 "$here/make_test_pngs.py" "$work/kinds"
cp "$work/kinds"/*.png "$drive/in/"
for input in "$work/kinds"/*.png; do
    name="$(basename "$input" .png)"
    if ! winhost render --quiet --input "C:\\in\\$name.png" --output "C:\\out\\in_$name.png" >/dev/null 2>&1 ||
        ! linhost render --quiet --input "$input" --output "$work/linux/in_$name.png" >/dev/null 2>&1; then
        fail "input $name: a build failed to render it"
    elif python3 "$here/png_pixels.py" "$drive/out/in_$name.png" "$work/linux/in_$name.png"; then
        pass "input $name: pixels identical to the Linux build"
    else
        fail "input $name: pixels differ from the Linux build"
    fi
    # As a gel, scaled to the sample input's size as it is read (an interlaced one read whole first).
    gel=(--set "Gel/Matte=Gel" --set "Cone Width=400")
    if ! winhost render --quiet --layer "Gel/Matte Layer=C:\\in\\$name.png" "${gel[@]}" \
        --output "C:\\out\\layer_$name.png" >/dev/null 2>&1 ||
        ! linhost render --quiet --layer "Gel/Matte Layer=$input" "${gel[@]}" \
            --output "$work/linux/layer_$name.png" >/dev/null 2>&1; then
        fail "layer $name: a build failed to render it"
    elif python3 "$here/png_pixels.py" "$drive/out/layer_$name.png" "$work/linux/layer_$name.png"; then
        pass "layer $name: pixels identical to the Linux build"
    else
        fail "layer $name: pixels differ from the Linux build"
    fi
done

echo "== worker threads"
set_option() { wine reg add "$key" /v "$1" /t REG_BINARY /d "$2" /f >/dev/null 2>&1; }
thread_trace() {  # render arguments -> "started ended" counts of the module's worker threads
    local trace
    trace="$(WINEDEBUG=-all,+debugstr timeout 300 wine 'C:\fx\fxhost.exe' render --quiet --output 'C:\out\threads.png' "$@" 2>&1 |
        tr -d '\r' | grep -F 'TalmoShimmerbar: worker thread' || true)"
    echo "$(grep -c ' started' <<<"$trace" || true) $(grep -c ' ended' <<<"$trace" || true)"
}
set_option 888 ffffffff
read -r on_started on_ended <<<"$(thread_trace --set "Intensity=80")"
if [[ "$on_started" -gt 0 && "$on_started" == "$on_ended" ]]; then
    pass "multiprocessing on: $on_started worker threads started and all ended"
else
    fail "multiprocessing on: $on_started worker threads started, $on_ended ended"
fi
set_option 888 00000000
read -r off_started _ <<<"$(thread_trace --set "Intensity=80")"
[[ "$off_started" == 0 ]] && pass "multiprocessing off: no worker threads" ||
    fail "multiprocessing off: $off_started worker threads started"
set_option 888 ffffffff

echo "== banners"
mkdir -p "$drive/out/banners" "$work/linux/banners"
if winhost banners --output 'C:\out\banners' >"$work/banners.txt" 2>&1; then
    linhost banners --output "$work/linux/banners" >/dev/null 2>&1 || true
    count=0
    for picture in "$work/linux/banners"/*.png; do
        [[ -f "$picture" ]] || continue
        count=$((count + 1))
        name="$(basename "$picture")"
        if python3 "$here/png_pixels.py" "$drive/out/banners/$name" "$picture"; then
            pass "banner $name: pixels identical to the Linux build"
        else
            fail "banner $name: pixels differ from the Linux build"
        fi
    done
    [[ $count -gt 0 ]] || fail "banners: the Linux build drew none"
else
    fail "banners: fxhost.exe failed: $(tr -d '\r' <"$work/banners.txt" | head -3)"
fi

echo "== fxhost.exe without the module beside it"
mkdir -p "$drive/alone"
cp "$win_build/fxhost.exe" "$drive/alone/"
alone_status=0
(cd "$work" && timeout 300 wine 'C:\alone\fxhost.exe' info >/dev/null 2>"$work/alone.txt") || alone_status=$?
alone="$(tr -d '\r' <"$work/alone.txt")"
if [[ $alone_status -eq 1 && "$alone" == *"there is no file TalmoShimmerbar.dll"* &&
      "$alone" == *'no module at C:\alone\TalmoShimmerbar.dll'* && "$alone" != *"system error"* ]]; then
    pass "a missing module is named"
else
    fail "a missing module: exit $alone_status, $alone"
fi

echo "== $((SECONDS - started)) s"
echo "wine: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
