#!/usr/bin/env bash
# Times the resource output writers on a 16 MiB resource binary against the
# standard tools doing the same work on the same bytes:
#   - the object writer (bench_resources obj) against
#     `objcopy -I binary -O elf32-little` (target: at most 2x);
#   - the text writer (bench_resources asm) against xxd and sed writing the
#     same DB lines (target: at most 0.5x);
# then the growth of the object writer with bytes, sections and symbols.
#
#   bench/resources/run.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding bench_resources. Builds
# nothing. Each side is run RUNS times (default 5); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: run.sh OUT_BIN_DIR [RUNS]}
runs=${2:-5}
driver="$bin_dir/bench_resources"
[ -x "$driver" ] || { echo "no bench_resources in $bin_dir" >&2; exit 1; }
for tool in objcopy xxd sed cmp; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
head -c $((16 << 20)) /dev/urandom >"$work/X.rbf"

source "$(dirname "$0")/../timing.sh"
text_reference() {
  xxd -p -u -c 8 "$work/X.rbf" | sed -E 's/(..)/\1H, /g; s/, $//; s/^/    DB      /' >"$work/ref.asm"
}

obj=$(best "$driver" obj "$work/X.rbf" "$work/X.oc")
objcopy_ns=$(best objcopy -I binary -O elf32-little "$work/X.rbf" "$work/X.o")
asm=$(best "$driver" asm "$work/X.rbf" "$work/X.asm")
text_ns=$(best text_reference)
# The same DB lines on both sides.
grep '^    DB' "$work/X.asm" | cmp - "$work/ref.asm"

awk -v o="$obj" -v c="$objcopy_ns" -v a="$asm" -v t="$text_ns" -v n="$runs" 'BEGIN {
  printf "object writer (16 MiB):          %8.2f ms (best of %d)\n", o / 1e6, n
  printf "objcopy -I binary:               %8.2f ms\n", c / 1e6
  printf "ratio object writer / objcopy:   %8.2f (target <= 2)\n", o / c
  printf "text writer (16 MiB):            %8.2f ms\n", a / 1e6
  printf "xxd | sed:                       %8.2f ms\n", t / 1e6
  printf "ratio text writer / xxd | sed:   %8.2f (target <= 0.5)\n", a / t
}'
"$driver" growth "$work"
