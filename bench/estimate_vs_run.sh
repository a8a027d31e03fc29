#!/bin/bash
# The check's estimate of an update's time against the update itself, on sample dossiers: each
# update on a fresh flushed copy, after the check of that copy. Prints, per dossier, the
# estimate, the real time (median of RUNS) and their ratio, and fails when a ratio lies outside
# a factor of 2 either way.
# usage: bench/estimate_vs_run.sh BUILD_FOLDER [RUNS]   (BUILD_FOLDER holds dossier-update and dossier-sample)
set -u
build=$1 runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while read -r name args; do
  "$build/dossier-sample" --out "$work/$name" $args >/dev/null || exit 1
  estimate=$("$build/dossier-update" --check --json ABC "$work/$name" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["estimate"]["seconds"])')
  times=()
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && cp -a "$work/$name" "$work/run" && sync
    t0=$EPOCHREALTIME; "$build/dossier-update" --no-window --quiet ABC "$work/run"; t1=$EPOCHREALTIME
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  real=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  ratio=$(echo "$estimate / $real" | bc -l)
  printf '%-22s estimate %8.3f s, update %8.3f s, ratio %.2f\n' "$name" "$estimate" "$real" "$ratio"
  if (( $(echo "$ratio > 2 || $ratio < 0.5" | bc -l) )); then status=1; fi
  rm -rf "${work:?}/$name"
done <<'SAMPLES'
small-v0 --records 800
v0-100MiB --records 20000
v150-100MiB --data-version 150 --records 20000
trade-dossiers-256 --trade-dossiers 256 --records 20
SAMPLES
exit $status
