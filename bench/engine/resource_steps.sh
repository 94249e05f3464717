#!/usr/bin/env bash
# The resource steps of a build on many resources:
#   - 10,000 resources, each ".rbf" newer than its source: the up-to-date
#     pass of ConvertRbfResources (bench_resource_steps, passes inside one
#     process, on the statistics hub an earlier build left) against GNU
#     `make -q` over a makefile of the same pairs (built-in rules off, so
#     that make only checks the pairs), the two by turns in RUNS rounds
#     (target <= 1);
#   - the growth of GenerateResourceInfo, AutoAdjustResources, that pass and
#     CollectRelatedSources from 1,000 resources (50 sources) to 10,000
#     (500 sources) (target <= 15 each).
#
#   bench/engine/resource_steps.sh OUT_BIN_DIR [RUNS]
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

# By turns, in RUNS rounds: our pass (the median of three in one process)
# and then make -q (the median of three runs), so that a busy spell of the
# machine weighs on both sides of a round. The times and the ratio are the
# medians over the rounds.
rounds=()
for ((round = 0; round < runs; round++)); do
  ours=$("$driver" pass "$pairs" 3)
  theirs=$(runs=3 median makeq)
  rounds+=("$ours $theirs")
done
printf '%s\n' "${rounds[@]}" | awk -v r="$runs" '
  function mid(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { a[NR] = $1; b[NR] = $2; q[NR] = $1 / $2 }
  END {
    printf "up-to-date pass, 10,000 resources:   %8.2f ms (median of %d rounds)\n", mid(a, NR) / 1e6, r
    printf "make -q, the same pairs:             %8.2f ms\n", mid(b, NR) / 1e6
    printf "ratio pass / make -q:                %8.2f (target <= 1)\n", mid(q, NR)
  }'
"$driver" growth "$work/growth" 2>/dev/null
