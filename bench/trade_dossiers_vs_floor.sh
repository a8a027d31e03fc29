#!/bin/bash
# The update of a dossier of many trade dossiers against its floor: each run of the update on a
# fresh copy of the sample, flushed first, then a copy of the files it produced (`cp -r` of the
# result and `sync -f`) and the deletion of the sample's files (`rm -rf` of a fresh copy and
# `sync -f`), in turn, on processors 2 and 3. Prints the median of each, in seconds.
# usage: bench/trade_dossiers_vs_floor.sh UPDATE_EXE SAMPLE_BASE [RUNS]
#   SAMPLE_BASE holds S-VRN.ABC/, e.g. from: dossier-sample --out SAMPLE_BASE --trade-dossiers 256 --records 20
set -u
update=$1 sample=$2 runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
updates=() floors=()
for _ in $(seq "$runs"); do
  rm -rf "$work/run" && cp -a "$sample" "$work/run" && sync
  t0=$EPOCHREALTIME; taskset -c 2,3 "$update" ABC "$work/run" >/dev/null 2>&1; t1=$EPOCHREALTIME
  rm -rf "$work/out" "$work/in" && cp -a "$sample" "$work/in" && sync
  t2=$EPOCHREALTIME
  taskset -c 2,3 sh -c "cp -r '$work/run' '$work/out' && sync -f '$work/out' && rm -rf '$work/in/S-VRN.ABC' && sync -f '$work/in'"
  t3=$EPOCHREALTIME
  updates+=("$(echo "$t1 - $t0" | bc -l)") floors+=("$(echo "$t3 - $t2" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "update: $(median "${updates[@]}") s; floor: $(median "${floors[@]}") s (medians of $runs)"
