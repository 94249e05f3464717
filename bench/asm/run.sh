#!/usr/bin/env bash
# Times the assembler stand-in's assembler against ca65 on about 100k
# generated lines in 100 modules, the same program in each dialect
# (bench_asm gen). Both assemble one module per process, as separate tool
# runs; our driver's time for all modules in one process (the way the build
# calls the library) is printed beside it. Target: ours / ca65 <= 1.5.
#
#   bench/asm/run.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding bench_asm. Builds
# nothing. Each side runs RUNS times (default 3); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: run.sh OUT_BIN_DIR [RUNS]}
runs=${2:-3}
driver="$bin_dir/bench_asm"
[ -x "$driver" ] || { echo "no bench_asm in $bin_dir" >&2; exit 1; }
command -v ca65 >/dev/null || { echo "ca65 is needed (Debian package cc65)" >&2; exit 1; }

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
"$driver" gen "$work"

source "$(dirname "$0")/../timing.sh"
ours_each() { for f in "$work"/ours/*.APP; do "$driver" asm "$f"; done; }
ours_once() { "$driver" asm "$work"/ours/*.APP; }
ca65_each() { for f in "$work"/ca65/*.s; do ca65 --cpu 65C02 -o "${f%.s}.o" "$f" 2>/dev/null; done; }

ours=$(best ours_each)
once=$(best ours_once)
theirs=$(best ca65_each)
awk -v o="$ours" -v s="$once" -v c="$theirs" -v n="$runs" 'BEGIN {
  printf "our assembler, a process per module: %8.2f ms (best of %d)\n", o / 1e6, n
  printf "our assembler, one process:          %8.2f ms\n", s / 1e6
  printf "ca65, a process per module:          %8.2f ms\n", c / 1e6
  printf "ratio ours / ca65:                   %8.2f (target <= 1.5)\n", o / c
}'

# ---- Linker half: L720x against ld65 ----------------------------------------
# The objects of both sides lie in $work/ours/*.oc and $work/ca65/*.o. The
# linker's benchmark, bench/link/run.sh OUT_BIN_DIR WORK_DIR, times L720x
# against ld65 on them.
link_bench="$(dirname "$0")/../link/run.sh"
if [ -f "$link_bench" ]; then
  bash "$link_bench" "$bin_dir" "$work"
else
  echo "linker half: bench/link/run.sh is not there yet"
fi
