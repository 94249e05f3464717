#!/usr/bin/env bash
# The build library's FilesEqual (the internal code check's comparison and a
# restore's) against cmp on two equal files of 64 and of 256 MiB (the worst
# case: every byte read and compared), each a process per comparison, the
# files in the page cache for both. Target: ours / cmp <= 1.5.
#
#   bench/engine/run.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding bench_files. Builds
# nothing. Each side runs RUNS times (default 5); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: run.sh OUT_BIN_DIR [RUNS]}
runs=${2:-5}
driver="$bin_dir/bench_files"
[ -x "$driver" ] || { echo "no bench_files in $bin_dir" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../timing.sh"
ours() { "$driver" "$work/a" "$work/b"; }
theirs() { cmp -s "$work/a" "$work/b"; }

for mib in 64 256; do
  head -c $((mib << 20)) /dev/urandom >"$work/a"
  cp "$work/a" "$work/b"
  ours && theirs || { echo "the equal files compare unequal" >&2; exit 1; }
  o=$(best ours)
  c=$(best theirs)
  awk -v o="$o" -v c="$c" -v n="$runs" -v m="$mib" 'BEGIN {
    printf "FilesEqual, 2 x %d MiB:             %8.2f ms (best of %d)\n", m, o / 1e6, n
    printf "cmp:                                 %8.2f ms\n", c / 1e6
    printf "ratio ours / cmp:                    %8.2f (target <= 1.5)\n", o / c
  }'
done
