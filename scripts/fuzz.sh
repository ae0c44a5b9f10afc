#!/usr/bin/env bash
# `make fuzz`: runs every fuzz target of BUILD for SECONDS each, all at once, each from its seed
# corpus in tests/fuzz/corpus/NAME (copied, so the tree is not changed). A target that finds a
# crash leaves the input in BUILD/fuzz-artifacts and fails the run.
#   scripts/fuzz.sh [BUILD] [SECONDS]
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$build/fuzz-artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
export TMPDIR="$work"
names=()
pids=()
for source in "$here"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  [[ -x "$build/$name" ]] || { echo "fuzz: $build/$name is missing" >&2; exit 1; }
  mkdir -p "$work/$name/corpus"
  [[ -d "$here/tests/fuzz/corpus/$name" ]] && cp -r "$here/tests/fuzz/corpus/$name/." "$work/$name/corpus/"
  (cd "$work/$name" && exec "$OLDPWD/$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$OLDPWD/$artifacts/$name-" corpus) >"$work/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}.log" | grep -o '[0-9]*$')
    echo "fuzz: ${names[$i]}: no finding in ${seconds} s (${runs:-?} runs)"
  else
    failed=1
    echo "fuzz: ${names[$i]}: FAILED" >&2
    tail -n 40 "$work/${names[$i]}.log" >&2
  fi
done
exit $failed
