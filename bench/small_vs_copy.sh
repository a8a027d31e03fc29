#!/bin/bash
# The update of a small dossier against a plain copy of it: each run of the update on a fresh
# copy of the sample, flushed first, then `cp -r` of the sample followed by `sync -f`, in turn,
# both on processors 2 and 3. Prints the median of each, in milliseconds.
# usage: bench/small_vs_copy.sh UPDATE_EXE SAMPLE_BASE [RUNS]
#   SAMPLE_BASE holds S-VRN.ABC/, e.g. from: dossier-sample --out SAMPLE_BASE --records 800
set -u
update=$1 sample=$2 runs=${3:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
updates=() copies=()
for _ in $(seq "$runs"); do
  rm -rf "$work/run" && cp -a "$sample" "$work/run" && sync
  t0=$EPOCHREALTIME; taskset -c 2,3 "$update" ABC "$work/run" >/dev/null 2>&1; t1=$EPOCHREALTIME
  rm -rf "$work/copy" && sync
  t2=$EPOCHREALTIME; taskset -c 2,3 sh -c "cp -r '$sample' '$work/copy' && sync -f '$work/copy'"; t3=$EPOCHREALTIME
  updates+=("$(echo "($t1 - $t0) * 1000" | bc -l)") copies+=("$(echo "($t3 - $t2) * 1000" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "update: $(median "${updates[@]}") ms; cp -r and sync -f: $(median "${copies[@]}") ms (medians of $runs)"
