#!/usr/bin/env bash
# Times the 720-family locator on the real statistics hub against ld65
# laying the same sizes out:
#   - N seeded sizes (1 to 600 bytes), each one whole resource placed by
#     bench_locate in internal ROM, against ld65 placing the same sizes as
#     segments in 32 KB bank areas (the banks chosen first fit by this
#     script, at most 200 segments per ca65 object, assembled beforehand):
#     `ld65 -C cfg -o /dev/null -m map` (target: at most 1x at 10,000);
#   - the growth from 1,000 to 10,000 resources (target: at most 15);
#   - the growth of the K640H instrument packing from 200 to 2,000
#     instruments (target: at most 15).
#
#   bench/resources/locate.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding bench_locate. Builds
# nothing. Each side is run RUNS times (default 3); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: locate.sh OUT_BIN_DIR [RUNS]}
runs=${2:-3}
driver="$bin_dir/bench_locate"
[ -x "$driver" ] || { echo "no bench_locate in $bin_dir" >&2; exit 1; }
for tool in ca65 ld65 awk; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../timing.sh"

# sizes N: N seeded sizes, one a line.
sizes() { awk -v n="$1" 'BEGIN { srand(n); for (i = 0; i < n; i++) print 1 + int(rand() * 600) }'; }

# ld65's side for the sizes in $1/sizes: first fit into 32 KB banks, one
# memory area per bank, the segments of a bank in the order they came.
prepare_ld65() {
  local dir=$1
  awk -v dir="$dir" '
    { size[NR] = $1
      for (b = 1; b <= banks && room[b] < $1; b++) {}
      if (b > banks) { banks = b; room[b] = 32768 }
      room[b] -= $1; bank[NR] = b }
    END {
      print "MEMORY {" > dir "/t.cfg"
      for (b = 1; b <= banks; b++) printf "  B%d: start = $8000, size = $8000, file = \"\";\n", b > dir "/t.cfg"
      print "}\nSEGMENTS {" > dir "/t.cfg"
      for (b = 1; b <= banks; b++)
        for (i = 1; i <= NR; i++)
          if (bank[i] == b) printf "  S%d: load = B%d, type = bss;\n", i, b > dir "/t.cfg"
      print "}" > dir "/t.cfg"
      for (i = 1; i <= NR; i++) {
        f = sprintf("%s/o%d.s", dir, int((i - 1) / 200))
        printf ".segment \"S%d\"\n.res %d\n", i, size[i] > f
      }
    }' "$dir/sizes"
  for s in "$dir"/o*.s; do ca65 -o "${s%.s}.o" "$s"; done
}

for n in 1000 10000; do
  mkdir -p "$work/$n"
  sizes "$n" >"$work/$n/sizes"
done
prepare_ld65 "$work/10000"
ours1k=$(best "$driver" r720 "$work/1000/sizes" "$work/1000/placed")
ours10k=$(best "$driver" r720 "$work/10000/sizes" "$work/10000/placed")
ld65_10k=$(cd "$work/10000" && best ld65 -C t.cfg -o /dev/null -m map o*.o)
# Every size was placed, once.
[ "$(wc -l <"$work/10000/placed")" -eq 10000 ]
packing=$("$driver" growth)

awk -v a="$ours1k" -v b="$ours10k" -v c="$ld65_10k" -v n="$runs" 'BEGIN {
  printf "locate, 1,000 resources:         %8.2f ms (best of %d)\n", a / 1e6, n
  printf "locate, 10,000 resources:        %8.2f ms\n", b / 1e6
  printf "ld65, 10,000 segments:           %8.2f ms\n", c / 1e6
  printf "ratio locate/ld65 10k: %.2f\n", b / c
  printf "growth locate 10k/1k: %.2f\n", b / a
}'
echo "$packing"
