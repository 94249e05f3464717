#!/usr/bin/env bash
# Times the resource conversion of a build against the standard tools doing
# the same work on the same wave files:
#   - 200 wave files (1 s, 16 kHz, 16 bits) through the converter and the
#     object writer in one bench_resconv process, against a shell loop of
#     `sox X.wav -t raw X.raw` and `objcopy -I binary -O elf32-little` per
#     file (target: at most 0.5x);
#   - one 60 s 44.1 kHz wave file through both (target: at most 2x);
#   - the growth from 200 to 2,000 files (target: at most 12; 10 is linear).
#
#   bench/resources/resconv.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding bench_resconv and the
# converter stand-ins. Builds nothing. Each side is run RUNS times (default
# 3); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: resconv.sh OUT_BIN_DIR [RUNS]}
runs=${2:-3}
driver="$bin_dir/bench_resconv"
[ -x "$driver" ] || { echo "no bench_resconv in $bin_dir" >&2; exit 1; }
for tool in sox objcopy cmp; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/w200" "$work/w2000" "$work/long" "$work/out" "$work/ref"
sox -n -r 16000 -b 16 -c 1 "$work/one.wav" synth 1 sine 440
for i in $(seq 1 2000); do
  cp "$work/one.wav" "$work/w2000/s$i.wav"
  ((i > 200)) || cp "$work/one.wav" "$work/w200/s$i.wav"
done
sox -n -r 44100 -b 16 -c 1 "$work/long/long.wav" synth 60 sine 440

source "$(dirname "$0")/../timing.sh"
convert() { rm -f "$work/out"/*; "$driver" "$1" "$work/out"; }
reference() {
  for f in "$1"/*.wav; do
    local b="$work/ref/$(basename "$f" .wav)"
    sox "$f" -t raw "$b.raw"
    objcopy -I binary -O elf32-little "$b.raw" "$b.o"
  done
}

ours200=$(best convert "$work/w200")
# The converter's binary is the tag and sox's raw samples.
tail -c +5 "$work/out/s1.wav.rbf" | cmp - <(sox "$work/w200/s1.wav" -t raw -)
ref200=$(best reference "$work/w200")
ours60=$(best convert "$work/long")
ref60=$(best reference "$work/long")
ours2000=$(best convert "$work/w2000")

awk -v a="$ours200" -v b="$ref200" -v c="$ours60" -v d="$ref60" -v e="$ours2000" -v n="$runs" 'BEGIN {
  printf "resconv, 200 files:              %8.2f ms (best of %d)\n", a / 1e6, n
  printf "sox + objcopy, 200 files:        %8.2f ms\n", b / 1e6
  printf "resconv, 60 s at 44.1 kHz:       %8.2f ms\n", c / 1e6
  printf "sox + objcopy, 60 s:             %8.2f ms\n", d / 1e6
  printf "resconv, 2000 files:             %8.2f ms\n", e / 1e6
  printf "ratio resconv/sox+objcopy 200 files: %.2f\n", a / b
  printf "ratio resconv/sox+objcopy 60s: %.2f\n", c / d
  printf "growth resconv 2000/200: %.2f\n", e / a
}'
