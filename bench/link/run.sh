#!/usr/bin/env bash
# The linker half of the assembler benchmark: the linker stand-in L720x
# (bench_link link) against ld65 on the objects that bench/asm/run.sh made,
# about 100k lines in 100 modules, each module's code a section CODEnnn of
# its own and its table part of DATA. Our linker places the sections by its
# default rule on the chip K640L330 (32 KiB banks from 8100H); ld65 gets a
# configuration that puts every segment in the bank our map names, each
# bank a memory area of $8000-$FFFF, so both link the same program. Both are
# one process per link. Target: ours / ld65 <= 1.5.
#
#   bench/link/run.sh OUT_BIN_DIR WORK_DIR [RUNS]
#
# WORK_DIR holds ours/*.oc and ca65/*.o. Each side runs RUNS times (default
# 3); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: run.sh OUT_BIN_DIR WORK_DIR [RUNS]}
work=${2:?usage: run.sh OUT_BIN_DIR WORK_DIR [RUNS]}
runs=${3:-3}
driver="$bin_dir/bench_link"
[ -x "$driver" ] || { echo "no bench_link in $bin_dir" >&2; exit 1; }
command -v ld65 >/dev/null || { echo "ld65 is needed (Debian package cc65)" >&2; exit 1; }
ls "$work"/ours/*.oc >/dev/null && ls "$work"/ca65/*.o >/dev/null

ours_link() { "$driver" link "$work/linked" "$work"/ours/*.oc; }
ours_link

# The configuration from our map: the bank of each section's start
# ("%X%04XH": the digits before the last four are the bank).
awk '
  function hex(text,   v, i) {
    v = 0
    for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
    return v
  }
  /^Sections/ { on = 1; next }
  on && /^$/ { exit }
  on && $1 != "Name" && $5 == "internal" {
    digits = substr($2, 1, length($2) - 5)
    bank = hex(digits)
    segment[$1] = bank
    if (bank > last) last = bank
  }
  END {
    print "MEMORY {"
    print "  B0: start = $8100, size = $7F00, file = %O;"
    for (b = 1; b <= last; b++) printf "  B%d: start = $8000, size = $8000, file = %%O;\n", b
    print "}"
    print "SEGMENTS {"
    for (s in segment) printf "  %s: load = B%d, type = ro;\n", s, segment[s]
    print "}"
  }' "$work/linked.map" >"$work/link.cfg"

ld65_link() { ld65 -C "$work/link.cfg" -o "$work/ld65.bin" "$work"/ca65/*.o; }
ld65_link

source "$(dirname "$0")/../timing.sh"
ours=$(best ours_link)
theirs=$(best ld65_link)
awk -v o="$ours" -v l="$theirs" -v n="$runs" -v m="$(ls "$work"/ours/*.oc | wc -l)" \
    -v a="$(stat -c %s "$work/linked.bin")" -v b="$(stat -c %s "$work/ld65.bin")" 'BEGIN {
  printf "L720x, %d objects:                   %8.2f ms (best of %d)\n", m, o / 1e6, n
  printf "ld65:                                %8.2f ms\n", l / 1e6
  printf "ratio ours / ld65:                   %8.2f (target <= 1.5)\n", o / l
  printf "image bytes: ours %d (from bank 0 at 8000H), ld65 %d (from 8100H)\n", a, b
}'
