#!/usr/bin/env bash
# The resource steps of a build on many resources:
#   - 10,000 resources, each ".rbf" newer than its source: the up-to-date
#     pass of ConvertRbfResources (bench_resource_steps, the median of RUNS
#     passes inside one process, on the statistics hub an earlier build
#     left) against GNU `make -q` over a makefile of the same pairs (the
#     median of RUNS runs; built-in rules off, so that make only checks the
#     pairs) (target <= 1);
#   - the growth of GenerateResourceInfo, AutoAdjustResources, that pass and
#     CollectRelatedSources from 1,000 resources (50 sources) to 10,000
#     (500 sources) (target <= 15 each).
#
#   bench/build/resource_steps.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR holds bench_resource_steps with the build's libraries and
# stand-ins beside it. Builds nothing; RUNS defaults to 5.
set -euo pipefail

bin_dir=$(cd "${1:?usage: resource_steps.sh OUT_BIN_DIR [RUNS]}" && pwd)
runs=${2:-5}
driver="$bin_dir/bench_resource_steps"
[ -x "$driver" ] || { echo "no bench_resource_steps in $bin_dir" >&2; exit 1; }
command -v make >/dev/null || { echo "make is not installed" >&2; exit 1; }
source "$(dirname "$0")/../timing.sh"

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] && echo "work: $work" >&2 || trap 'rm -rf "$work"' EXIT

# 10,000 sources and their binaries, the binaries newer; the list of the
# sources for the driver and a makefile of the same pairs for make.
pairs="$work/pairs"
mkdir -p "$pairs/snd" "$pairs/Output"
awk -v dir="$pairs" 'BEGIN {
  make = dir "/Makefile"
  printf "all:" > make
  for (i = 0; i < 10000; i++) printf " Output/s%05d.wav.rbf", i > make
  print "" > make
  for (i = 0; i < 10000; i++) {
    src = sprintf("snd/s%05d.wav", i); rbf = sprintf("Output/s%05d.wav.rbf", i)
    printf "RIFF" > (dir "/" src); close(dir "/" src)
    printf "rbf!" > (dir "/" rbf); close(dir "/" rbf)
    print dir "/" src > (dir "/names")
    printf "%s: %s\n", rbf, src > make
  }
}'
find "$pairs/snd" -type f -exec touch -d @1600000000 {} +
find "$pairs/Output" -type f -exec touch -d @1600000100 {} +
makeq() { make -q -r -C "$pairs" -f Makefile all; }
makeq || { echo "make -q finds the pairs out of date" >&2; exit 1; }

ours=$("$driver" pass "$pairs" "$runs")
theirs=$(median makeq)
awk -v a="$ours" -v b="$theirs" -v r="$runs" 'BEGIN {
  printf "up-to-date pass, 10,000 resources:   %8.2f ms (median of %d)\n", a / 1e6, r
  printf "make -q, the same pairs:             %8.2f ms\n", b / 1e6
  printf "ratio pass / make -q:                %8.2f (target <= 1)\n", a / b
}'
"$driver" growth "$work/growth" 2>/dev/null
