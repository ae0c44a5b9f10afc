#!/usr/bin/env bash
# Runs every ```sh block of the README as a reader would: in order, in one fresh folder, with fxhost
# on PATH and the options it stores kept in that folder. Then runs them all again in the same folder
# and checks that the second run leaves the same files, so that no block reads what a later one
# overwrites.
#   tests/readme_blocks.sh README.md FXHOST_DIR
# Blocks fenced as ```console (building the tree, installing packages) are for the reader only and
# are not run; they must not run fxhost themselves. A line "<!-- needs: TOOL -->" just before a fence
# runs that block only where TOOL is installed and says so when it is not.
set -euo pipefail
readme=$(realpath "$1")
fxdir=$(realpath "$2")
name=$(basename "$readme")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/blocks" "$work/run"

# Split the README into one file per block: blocks/NNN.sh holds the commands, blocks/NNN.line the
# README line of its fence and blocks/NNN.needs the tool it needs, if any.
awk -v dir="$work/blocks" -v file="$(basename "$readme")" '
  /^<!-- needs: [^ ]+ -->$/ { needs = $3; next }
  !inblock && /^```sh[ \t]*$/ { inblock = 1; n++; f = sprintf("%s/%03d", dir, n)
                               print NR > (f ".line"); if (needs != "") print needs > (f ".needs")
                               printf "" > (f ".sh"); needs = ""; next }
  !inblock && /^```/ { inblock = 2; fence = NR; needs = ""; next }
  inblock == 1 && /^```[ \t]*$/ { inblock = 0; next }
  inblock == 2 && /^```[ \t]*$/ { inblock = 0; next }
  inblock == 1 { print > (f ".sh"); next }
  inblock == 2 && /^[ \t]*(build\/)?fxhost / { printf "%s:%d: fxhost in a block that is not run (fence ```sh to test it): %s\n", file, NR, $0 > "/dev/stderr"; bad = 1 }
  /[^ \t]/ && !inblock { needs = "" }
  END { if (inblock) { print file ": a block is not closed" > "/dev/stderr"; bad = 1 } exit bad }
' "$readme"

shopt -s nullglob
blocks=("$work"/blocks/*.sh)
if [[ ${#blocks[@]} -eq 0 ]]; then
  echo "readme: no \`\`\`sh blocks found in $readme" >&2
  exit 1
fi

export PATH="$fxdir:$PATH"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" FX_SETTINGS_FILE="$work/home/settings.ini"
mkdir -p "$HOME"

run_all() {
  local block line tool
  for block in "${blocks[@]}"; do
    line=$(cat "${block%.sh}.line")
    if [[ -f "${block%.sh}.needs" ]]; then
      tool=$(cat "${block%.sh}.needs")
      if ! command -v "$tool" >/dev/null 2>&1; then
        echo "readme: $name:$line not run: $tool is not installed"
        continue
      fi
    fi
    if ! (cd "$work/run" && bash -euo pipefail "$block" </dev/null >"$work/out" 2>&1); then
      echo "readme: the block at $name:$line failed ($1 run):" >&2
      sed 's/^/    /' "$block" >&2
      echo "  its output:" >&2
      sed 's/^/    /' "$work/out" >&2
      exit 1
    fi
  done
}

checksums() { (cd "$work/run" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

run_all first
checksums >"$work/first.sums"
run_all second
checksums >"$work/second.sums"
if ! diff -u "$work/first.sums" "$work/second.sums" >&2; then
  echo "readme: a second run of the README's blocks in the same folder gives other files (above)" >&2
  exit 1
fi
echo "readme: ${#blocks[@]} blocks ran twice in one folder with the same files"
